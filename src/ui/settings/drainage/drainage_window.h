#pragma once
// TForm5: drainage-mode settings (block "brn"), active settings window number
// 3. Its SMS-recipient labels follow the telephone-number replies and its list
// of attached "Кордак 3м" units the device-table replies.
//
// The window keeps the block's fifteen texts; a reply is parsed into them
// (ParseDrainageReply), applied to the controls, and a write collects them
// anew from the controls and builds the command (DrainageWriteCommand).
#include <array>
#include <string>
#include <vector>

#include "link/reply_targets.h"
#include "protocol/device_table.h"
#include "protocol/drainage_block.h"
#include "ui/settings/settings_window.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace rzk {

class TsMaskEdit;

class TForm5 : public TSmsNumbersWindow, public DrainageReplies {
    Q_OBJECT
public:
    explicit TForm5(DeviceLink& link, QWidget* parent = nullptr);

    // Reply routed here while the active settings window number is 3.
    void ParseDrainageBlock(const std::string& frame) override;

    // A device-table reply (the device state's TableRead): while the window
    // is shown, the list holds one unchecked item per unit of type 0.
    void SetUnitList(const std::vector<DeviceRecord>& records);

    QCheckBox* sCheckBox1 = nullptr;        // "Включить режим дренажа"
    QCheckBox* sCheckBox7 = nullptr;        // "Включить ротацию"
    QRadioButton* sRadioButton1 = nullptr;  // "1 канал"
    QRadioButton* sRadioButton2 = nullptr;  // "2 канал"
    QLineEdit* sEdit1 = nullptr;            // water-hammer time, seconds
    // Control levels, rows 1 to 7, minimum and maximum.
    std::array<std::array<TsMaskEdit*, 2>, kDrainageRows> levelRows{};
    TsMaskEdit* sMaskEdit17 = nullptr;  // lower emergency level
    TsMaskEdit* sMaskEdit16 = nullptr;  // upper emergency level
    // One checkable item per attached "Кордак 3м" unit.
    QListWidget* sCheckListBox1 = nullptr;
    QPushButton* sButton1 = nullptr;  // "Прочитать"
    QPushButton* sButton2 = nullptr;  // "Установить"
    QPushButton* sButton3 = nullptr;  // "Выход"

protected:
    void FormShow() override;

private:
    void CreateControls();
    void FormCreate();

    // The sixteen level edits: the rows top to bottom, minimum first, then
    // the emergency minimum and maximum.
    std::vector<TsMaskEdit*> LevelEdits() const;

    void ResetControls();
    // Sets the controls from texts_; false (and nothing changed) when a
    // level of the reply cannot be shown as it is.
    bool ApplyDrainageBlock();
    void SelectChannel(QRadioButton* button);
    // Fills texts_ from the controls; false after the error message that
    // stops the write.
    bool CollectDrainageBlock();

    void sButton1Click();
    void sButton2Click();
    void sButton3Click();

    DrainageTexts texts_;
};

}  // namespace rzk
