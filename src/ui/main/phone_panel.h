#pragma once
// The main window's telephone-number panel ("Номера телефонов"): the five
// number edits, the rights of numbers 1 and 2, and the six-step write chain
// (five numbers, one per "F" reply, then the read-back).
//
// A number row that the user changed since it was last read or written is
// marked as changed; a telephone reply that is not the user's own
// "Прочитать данные" (which empties everything first) leaves such a row as
// the user left it, while the other windows still get the device's numbers
// through the link's device state. The rights of numbers 1 and 2 hold each other, so
// they are kept while either row is changed.
#include <QObject>

#include <array>
#include <string>

#include "link/reply_targets.h"
#include "protocol/phones.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace rzk {

class DeviceLink;
class TsGroupBox;
class TsMaskEdit;

class TPhonePanel : public QObject, public PhoneReplies {
    Q_OBJECT
public:
    TPhonePanel(QWidget* form, DeviceLink& link);

    // Empty edits, unticked boxes, write index 0, nothing changed.
    void Clear();
    // Row 0-4 differs from what the device last had.
    bool RowChanged(int row) const;

    void sButton6Click();
    void SendNextPhone() override;
    void ParsePhones(const std::string& frame) override;

    int PhoneWriteIndex() const { return phoneWriteIndex_; }
    const std::array<std::string, kPhoneCount>& PhoneCommands() const { return phoneCommands_; }

    TsGroupBox* sGroupBox3 = nullptr;  // "Номера телефонов"
    TsMaskEdit* sMaskEdit3 = nullptr;
    TsMaskEdit* sMaskEdit4 = nullptr;
    TsMaskEdit* sMaskEdit5 = nullptr;
    TsMaskEdit* sMaskEdit6 = nullptr;
    TsMaskEdit* sMaskEdit7 = nullptr;
    QCheckBox* sCheckBox1 = nullptr;
    QCheckBox* sCheckBox2 = nullptr;
    QCheckBox* sCheckBox3 = nullptr;
    QCheckBox* sCheckBox4 = nullptr;
    QPushButton* sButton6 = nullptr;

signals:
    void LogLine(const QString& text, rzk::LogKind kind);

private:
    struct RowState {
        QString digits;
        bool voice = false;
        bool alarm = false;
        bool operator==(const RowState&) const = default;
    };
    std::array<TsMaskEdit*, kPhoneCount> Edits() const;
    RowState Shown(int row) const;
    void UpdateMarks();

    QWidget* form_;
    DeviceLink& link_;
    std::array<std::string, kPhoneCount> phoneCommands_;
    int phoneWriteIndex_ = 0;
    std::array<RowState, kPhoneCount> device_{};   // as last read from or written to the device
    std::array<RowState, kPhoneCount> writing_{};  // what the running write chain sends
};

}  // namespace rzk
