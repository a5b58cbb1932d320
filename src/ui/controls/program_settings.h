#pragma once
// The program's remembered options (window options kept between runs), in
// one settings file for the whole program, the headless one included. Tests
// keep it away from the user's own file (the test programs run in
// QStandardPaths' test mode). A file that may not be read (no regular file,
// far too large) is neither read nor written: the options keep their
// defaults for the run.
#include <QSettings>

#include <memory>

#include "register/register_settings.h"

namespace rzk {

inline std::unique_ptr<QSettings> OpenProgramSettings()
{
    if (!ProgramSettingsProblem(ProgramSettingsPath()).isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("/dev/null"), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("ПрогРЗК"), QStringLiteral("ПрогРЗК"));
}

}  // namespace rzk
