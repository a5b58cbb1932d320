#pragma once
// TForm4: well-control settings (block "water"), active settings window
// number 2. Its SMS-recipient labels show the five dispatcher numbers, written
// by the main window whenever it applies a telephone-number reply.
#include <array>
#include <string>

#include "ui/settings/settings_window.h"

class QLabel;

namespace rzk {

class TsGroupBox;

class TForm4 : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TForm4(RzkLink& link, QWidget* parent = nullptr);

    // Reply routed here while the active settings window number is 2.
    void ParseWaterBlock(const std::string& frame);

    // sLabel1, sLabel2, sLabel9, sLabel10, sLabel11: numbers 1 to 5.
    std::array<QLabel*, 5> NumberLabels() const { return {sLabel1, sLabel2, sLabel9, sLabel10, sLabel11}; }

    TsGroupBox* sGroupBox1 = nullptr;  // "Телефоны для SMS рассылки"
    QLabel* sLabel1 = nullptr;
    QLabel* sLabel2 = nullptr;
    QLabel* sLabel9 = nullptr;
    QLabel* sLabel10 = nullptr;
    QLabel* sLabel11 = nullptr;

protected:
    // Refreshes the telephone numbers: the reply goes to the main window.
    void FormShow() override;
};

}  // namespace rzk
