#pragma once
// TForm6: the allowed-commands editor. Its number choice sRadioGroup1 shows
// the five dispatcher numbers of every telephone-number reply (SetNumber).
#include <string>

#include "ui/main/reply_targets.h"
#include "ui/settings/settings_window.h"

namespace rzk {

class TsRadioGroup;

class TForm6 : public TSettingsWindow, public AllowedCommandsReplies {
    Q_OBJECT
public:
    explicit TForm6(RzkLink& link, QWidget* parent = nullptr);

    // The "u" and "U" replies, whatever the active settings window number.
    void ParseAllowedCommands(const std::string& frame) override;

    // Number 1-5 (index 0-4) as a telephone reply brought it: "1.  " and the
    // digits.
    void SetNumber(int index, const QString& digits);

    TsRadioGroup* sRadioGroup1 = nullptr;

protected:
    // Refreshes the telephone numbers of the number choice.
    void FormShow() override;
};

}  // namespace rzk
