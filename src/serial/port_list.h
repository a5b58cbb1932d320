#pragma once
// The list of installed serial ports for the main window's port box.
#include <QStringList>

#include <string>

namespace rzk {

// Replaces the contents of target with the sorted names of the serial ports
// the system offers ("ttyS0", "ttyUSB0", ...), read from sysfs, plus the
// virtual serial links in /dev (a "tty..." symlink to a pseudo-terminal).
// No device is opened. Failure to read the source raises EComPort
// "Ошибка обращения к системному реестру" and leaves target unchanged.
void ListSerialPorts(QStringList& target);

// The same from other roots (tests point them at fixture trees):
// sysRoot stands for "/sys", devRoot for "/dev".
void ListSerialPorts(QStringList& target, const std::string& sysRoot, const std::string& devRoot);

}  // namespace rzk
