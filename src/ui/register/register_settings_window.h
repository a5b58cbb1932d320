#pragma once
// «Настройки журнала»: whether sessions go to the device register by
// themselves, the engineer's name the entries carry, and which register: the
// user's own file or a team's PostgreSQL server. Saved in the program's
// settings file, which the headless program reads too.
#include <QDialog>

#include "register/register_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace rzk {

class TRegisterSettingsWindow : public QDialog {
    Q_OBJECT
public:
    // overriddenBy: the register the program was started with (--register),
    // named in the window since it holds until the program ends; empty: none.
    explicit TRegisterSettingsWindow(const QString& settingsPath, const QString& overriddenBy = QString(),
                                     QWidget* parent = nullptr);

    // Shows the settings saved now.
    void Load();
    // «Сохранить»: checks the server's address, saves, emits Changed and
    // closes; a wrong address or a file that cannot be written is said in a
    // box and the window stays open with what was typed.
    void SaveClick();

    QCheckBox* recordCheck = nullptr;
    QLineEdit* engineerEdit = nullptr;
    QRadioButton* fileRadio = nullptr;
    QRadioButton* serverRadio = nullptr;
    QLineEdit* uriEdit = nullptr;
    QLabel* noteLabel = nullptr;

signals:
    void Changed(const rzk::RegisterSettings& settings);

private:
    QString path_;
};

}  // namespace rzk
