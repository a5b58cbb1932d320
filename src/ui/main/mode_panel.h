#pragma once
// The main window's operating-mode panel ("Режим работы"): the mode box and
// its "Установить". A mode the user chose and has not written is marked as
// changed, and a read that is not the user's own "Прочитать данные" leaves it.
#include <QObject>

#include "link/reply_targets.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace rzk {

class DeviceLink;
class TsGroupBox;

class TModePanel : public QObject, public ModeReplies {
    Q_OBJECT
public:
    TModePanel(QWidget* form, DeviceLink& link);

    // No item selected, nothing changed.
    void Clear();
    bool Changed() const;

    void sButton5Click();
    // The "r" and "R" replies: the item of that index (none out of range).
    void SetOperatingMode(int index) override;

    TsGroupBox* sGroupBox2 = nullptr;  // "Режим работы"
    QLabel* sLabel2 = nullptr;
    QComboBox* sComboBox2 = nullptr;
    QPushButton* sButton5 = nullptr;

private:
    void UpdateMark();
    void FitModeRow();

    QWidget* form_;
    DeviceLink& link_;
    int deviceIndex_ = -1;  // as last read from or written to the device
};

}  // namespace rzk
