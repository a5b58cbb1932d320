#pragma once
// TForm6: the allowed-commands editor. Its number choice sRadioGroup1 shows
// the five dispatcher numbers as the link's device state holds them
// (SetNumber).
// "Прочитать" asks for the list of the chosen number; every "u" and "U" reply
// adds its line to sListBox1, which is never cleared. A double-clicked line
// becomes a write command in sEdit1, which "Установить" sends as it stands.
#include <string>

#include "link/reply_targets.h"
#include "ui/settings/settings_window.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace rzk {

class TsRadioGroup;

class TForm6 : public TSettingsWindow, public AllowedCommandsReplies {
    Q_OBJECT
public:
    explicit TForm6(DeviceLink& link, QWidget* parent = nullptr);

    // The "u" and "U" replies, whatever the active settings window number.
    void ParseAllowedCommands(const std::string& frame) override;

    // Number 1-5 (index 0-4) as a telephone reply brought it: "1.  " and the
    // digits.
    void SetNumber(int index, const QString& digits);

    TsRadioGroup* sRadioGroup1 = nullptr;  // "Номера телефонов"
    QListWidget* sListBox1 = nullptr;      // the reply lines in arrival order
    // The command to send. It never holds a line break: one that is pasted or
    // taken from a reply line is removed as it enters.
    QLineEdit* sEdit1 = nullptr;
    QPushButton* sButton1 = nullptr;  // "Прочитать"
    QPushButton* sButton2 = nullptr;  // "Установить"

protected:
    // Refreshes the telephone numbers of the number choice.
    void FormShow() override;

private:
    void RemoveLineBreaks();

    void sButton1Click();
    void sButton2Click();
    void sListBox1DblClick();
};

}  // namespace rzk
