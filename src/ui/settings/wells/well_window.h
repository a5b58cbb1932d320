#pragma once
// TForm4: well-control settings (block "water"), active settings window
// number 2. How the wells are controlled, the device's role and type, level
// rotation, up to two SMS recipients among the five dispatcher numbers, and
// the six water levels (two per pump, two alarm levels).
//
// The window maps its controls to the block texts (WaterTexts) and back; the
// block's parse and write belong to protocol/water_block.h.
#include <array>
#include <optional>
#include <string>

#include "link/reply_targets.h"
#include "protocol/water_block.h"
#include "ui/settings/settings_window.h"

class QCheckBox;
class QPushButton;

namespace rzk {

class TsGroupBox;
class TsMaskEdit;
class TsRadioGroup;

class TForm4 : public TSmsNumbersWindow, public WaterReplies {
    Q_OBJECT
public:
    explicit TForm4(DeviceLink& link, QWidget* parent = nullptr);

    // Reply routed here while the active settings window number is 2: a read
    // answer, or a write answer the device accepted.
    void ParseWaterBlock(const std::string& frame) override;

protected:
    // Reset, then the telephone-number refresh.
    void FormShow() override;

private:
    TsRadioGroup* sRadioGroup1 = nullptr;  // "Система"
    TsRadioGroup* sRadioGroup2 = nullptr;  // "Роль устройства в системе"
    TsRadioGroup* sRadioGroup3 = nullptr;  // "Тип устройства"
    TsRadioGroup* sRadioGroup4 = nullptr;  // "Ротация"
    TsRadioGroup* sRadioGroup5 = nullptr;  // "Количество насосов"
    TsGroupBox* sGroupBox3 = nullptr;      // "1 насос"
    TsGroupBox* sGroupBox4 = nullptr;      // "2 насос"
    TsGroupBox* sGroupBox2 = nullptr;      // "Аварии"
    TsMaskEdit* sMaskEdit3 = nullptr;      // pump 1 upper level
    TsMaskEdit* sMaskEdit4 = nullptr;      // pump 1 lower level
    TsMaskEdit* sMaskEdit5 = nullptr;      // pump 2 upper level
    TsMaskEdit* sMaskEdit6 = nullptr;      // pump 2 lower level
    TsMaskEdit* sMaskEdit1 = nullptr;      // upper alarm level
    TsMaskEdit* sMaskEdit2 = nullptr;      // lower alarm level
    QCheckBox* sCheckBox1 = nullptr;       // SMS to number 1 ... 5
    QCheckBox* sCheckBox2 = nullptr;
    QCheckBox* sCheckBox3 = nullptr;
    QCheckBox* sCheckBox4 = nullptr;
    QCheckBox* sCheckBox5 = nullptr;
    QPushButton* sButton1 = nullptr;  // "Прочитать"
    QPushButton* sButton2 = nullptr;  // "Установить"
    QPushButton* sButton3 = nullptr;  // "Выход"

    void BuildLayout();

    void sButton1Click();
    void sButton2Click();
    void sButton3Click();
    void sRadioGroup5Click();

    // Every control to its empty state, the level masks to the current
    // decimal-point position.
    void ResetControls();
    // The texts into the controls; a block that cannot be shown whole is
    // reported and leaves the controls as they are.
    void ApplyWaterBlock();
    void ApplySmsChoice();
    // At most two recipients: with two checked the others are disabled.
    void LimitSmsChoice();

    // The texts from the controls; nothing (the user told why) when a level
    // cannot be written.
    std::optional<WaterTexts> CollectWaterBlock();

    // The edit of each level, in wire order (WaterLevel).
    std::array<TsMaskEdit*, 6> LevelEdits() const;

    WaterTexts texts_;
};

}  // namespace rzk
