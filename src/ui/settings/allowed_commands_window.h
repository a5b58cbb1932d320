#pragma once
// TForm6: the allowed-commands editor. Its number choice sRadioGroup1 shows
// the five dispatcher numbers, written by the main window whenever it applies
// a telephone-number reply.
#include <string>

#include "ui/settings/settings_window.h"

namespace rzk {

class TsRadioGroup;

class TForm6 : public TSettingsWindow {
    Q_OBJECT
public:
    explicit TForm6(RzkLink& link, QWidget* parent = nullptr);

    // The "u" and "U" replies, whatever the active settings window number.
    void ParseAllowedCommands(const std::string& frame);

    TsRadioGroup* sRadioGroup1 = nullptr;

protected:
    // Refreshes the telephone numbers of the number choice.
    void FormShow() override;
};

}  // namespace rzk
