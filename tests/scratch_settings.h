#pragma once
// The program's remembered options in a folder of the test's own, away from
// the user's file and from tests running side by side; the usual place comes
// back when the test ends.
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace rzk::test {

class ScratchSettings {
public:
    ScratchSettings() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path()); }
    ~ScratchSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    bool IsValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

}  // namespace rzk::test
