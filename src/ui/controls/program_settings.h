#pragma once
// The program's remembered options (window options kept between runs), in
// one settings file for the whole program. Tests keep it away from the user's
// own file (the test programs run in QStandardPaths' test mode).
#include <QSettings>

#include <memory>

namespace rzk {

inline std::unique_ptr<QSettings> OpenProgramSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("ПрогРЗК"), QStringLiteral("ПрогРЗК"));
}

}  // namespace rzk
