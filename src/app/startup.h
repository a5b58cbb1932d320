#pragma once
// Program start-up: the application object, every window created once in its
// fixed order, only the main window shown.

#include <QString>

namespace rzk {

class TForm1;

// Creates the main window and then, in this order, the about window, the FTP
// window, the RZK65 test window, the well-control window, the drainage
// window, the allowed-commands editor and the six-well window, all hidden and
// owned by the main window, which gets them attached. Needs a QApplication.
TForm1* CreateProgramWindows();

// Installs Qt's own Russian translation (the texts of message-box buttons and
// edit menus) into the application. Looks in Qt's translations folder, then
// in share/qt6/translations beside the program's bin/ folder, then in the
// given folder (empty: none); false when no translation was found, and the
// program goes on in the toolkit's own words (and says so on its error output).
bool InstallQtTranslation(const QString& extraFolder = QString());

// Creates the application and every window, shows the main window and runs
// the event loop until it closes.
int RunProgram(int argc, char** argv);

}  // namespace rzk
