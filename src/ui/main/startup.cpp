/*
 * Builds the Qt application object from the command line, then returns zero.
 */
#include "ui/main/startup.h"

#include <QApplication>

namespace rzk {
int RunProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
}  // namespace rzk
