#pragma once
// TForm5: drainage-mode settings (block "brn"), active settings window number
// 3. Its SMS-recipient labels and its list of attached "Кордак 3м" units are
// written by the main window (telephone-number and device-table replies).
#include <array>
#include <string>

#include "ui/settings/settings_window.h"

class QLabel;
class QListWidget;

namespace rzk {

class TsGroupBox;

class TForm5 : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TForm5(RzkLink& link, QWidget* parent = nullptr);

    // Reply routed here while the active settings window number is 3.
    void ParseDrainageBlock(const std::string& frame);

    std::array<QLabel*, 5> NumberLabels() const { return {sLabel1, sLabel2, sLabel9, sLabel10, sLabel11}; }

    TsGroupBox* sGroupBox1 = nullptr;  // "Телефоны для SMS рассылки"
    QLabel* sLabel1 = nullptr;
    QLabel* sLabel2 = nullptr;
    QLabel* sLabel9 = nullptr;
    QLabel* sLabel10 = nullptr;
    QLabel* sLabel11 = nullptr;
    // One checkable item per attached "Кордак 3м" unit.
    QListWidget* sCheckListBox1 = nullptr;

protected:
    // Refreshes the telephone numbers (and, through the initial read
    // sequence, the device list).
    void FormShow() override;
};

}  // namespace rzk
