#pragma once
// TForm7: six-well control settings (block "options"), active settings window
// number 4. Three RZK devices control six wells between them (RZK №1 wells 1
// and 4, RZK №2 wells 2 and 5, RZK №3 wells 3 and 6); the window reads the
// group's block, shows it, and writes it back.
#include <array>
#include <string>

#include "link/reply_targets.h"
#include "protocol/options_block.h"
#include "ui/settings/settings_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rzk {

class TsGroupBox;
class TsMaskEdit;
class TsRadioGroup;

class TForm7 : public TSettingsWindow, public OptionsReplies {
    Q_OBJECT
public:
    explicit TForm7(DeviceLink& link, QWidget* parent = nullptr);

    // Reply routed here while the active settings window number is 4: an
    // "f" answer, or an "F" answer the device did not refuse.
    void ParseOptionsBlock(const std::string& frame) override;

    // The block texts: those of the last reply, or those last written.
    const OptionsTexts& Texts() const { return texts_; }

    // Handlers.
    void FormCreate();
    void sButton37Click();  // "Прочитать"
    void sButton38Click();  // "Установить"
    void sButton39Click();  // "Выход"

    // "Номера телефонов", top to bottom.
    TsMaskEdit* sMaskEdit33 = nullptr;  // RZK №2
    TsMaskEdit* sMaskEdit32 = nullptr;  // RZK №3
    TsMaskEdit* sMaskEdit31 = nullptr;  // the RZK at the tower
    TsMaskEdit* sMaskEdit30 = nullptr;  // SMS control
    TsMaskEdit* sMaskEdit29 = nullptr;  // CSD monitoring and control
    // "Датчик №1", "Датчик №2".
    TsMaskEdit* sMaskEdit34 = nullptr;
    TsMaskEdit* sMaskEdit35 = nullptr;
    QCheckBox* sCheckBox18 = nullptr;       // "Активный" of sensor 1
    QCheckBox* sCheckBox19 = nullptr;       // "Активный" of sensor 2
    TsRadioGroup* sRadioGroup13 = nullptr;  // "Режим"
    // "Уровни (См)": upper row wells 1-6 and the emergency column.
    QLineEdit* sEdit9 = nullptr;
    QLineEdit* sEdit11 = nullptr;
    QLineEdit* sEdit14 = nullptr;
    QLineEdit* sEdit16 = nullptr;
    QLineEdit* sEdit18 = nullptr;
    QLineEdit* sEdit19 = nullptr;
    QLineEdit* sEdit22 = nullptr;
    // Lower row.
    QLineEdit* sEdit10 = nullptr;
    QLineEdit* sEdit12 = nullptr;
    QLineEdit* sEdit13 = nullptr;
    QLineEdit* sEdit15 = nullptr;
    QLineEdit* sEdit17 = nullptr;
    QLineEdit* sEdit20 = nullptr;
    QLineEdit* sEdit21 = nullptr;
    // "Авто-управление", wells 1 to 6.
    QCheckBox* sCheckBox22 = nullptr;
    QCheckBox* sCheckBox23 = nullptr;
    QCheckBox* sCheckBox24 = nullptr;
    QCheckBox* sCheckBox25 = nullptr;
    QCheckBox* sCheckBox26 = nullptr;
    QCheckBox* sCheckBox27 = nullptr;
    // "Активность входов", in the block's order.
    QCheckBox* sCheckBox28 = nullptr;
    QCheckBox* sCheckBox29 = nullptr;
    QCheckBox* sCheckBox30 = nullptr;
    QCheckBox* sCheckBox31 = nullptr;
    QCheckBox* sCheckBox32 = nullptr;
    QCheckBox* sCheckBox33 = nullptr;
    QCheckBox* sCheckBox34 = nullptr;
    QCheckBox* sCheckBox20 = nullptr;  // "Отправлять СМС"
    QCheckBox* sCheckBox21 = nullptr;  // "Ротация"
    QPushButton* sButton37 = nullptr;
    QPushButton* sButton38 = nullptr;
    QPushButton* sButton39 = nullptr;

protected:
    // Empties every control and claims the shared settings replies.
    void FormShow() override;

private:
    // The designer controls at their places (six_well_layout.cpp).
    void CreateControls();
    void ConnectHandlers();

    void ResetControls();
    // Sets the controls from texts_ (the whole block, or nothing with the
    // error box when the block cannot be shown).
    void ApplyOptionsBlock();
    // The texts of the controls; false, after the error box naming the field,
    // when a field cannot be written as it stands.
    bool CollectOptionsBlock(OptionsTexts& texts);

    // Groups of controls in the block's order.
    std::array<TsMaskEdit*, 5> PhoneEdits() const;
    std::array<QCheckBox*, 6> WellBoxes() const;
    std::array<QCheckBox*, 7> InputBoxes() const;
    std::array<QLineEdit*, 6> LowLevelEdits() const;
    std::array<QLineEdit*, 6> HighLevelEdits() const;

    // Labels beside the telephone edits and the two sensor groups: the
    // messages of the write name a field by these captions.
    std::array<QLabel*, 5> phoneCaptions_{};
    std::array<TsGroupBox*, 2> sensorGroups_{};

    OptionsTexts texts_;
};

}  // namespace rzk
