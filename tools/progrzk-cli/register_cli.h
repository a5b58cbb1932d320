#pragma once
// progrzk-cli register list|show|diff|export: the device register for
// scripts. Reads only; exit status 0 done, 1 the register said no (no such
// session, no settings to compare, unreachable), 2 a command line it does not
// take.
#include <QStringList>

namespace rzk::cli {

// The arguments after "register".
int RunRegister(const QStringList& arguments);

}  // namespace rzk::cli
