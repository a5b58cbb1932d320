#pragma once
// What the engineer set for the register, kept in the program's settings
// file (shared by the window and the headless program), and the site names
// the engineer gave, remembered per device.
//
// The file is the user's, yet read as untrusted: one that is no regular file
// (a folder, a FIFO) or is larger than kProgramSettingsMaxBytes is not read
// and never written over; the program goes on with the defaults and says why.
#include <QString>
#include <QStringList>

#include <optional>

#include "register/register_config.h"

namespace rzk {

inline constexpr qint64 kProgramSettingsMaxBytes = 4 << 20;
inline constexpr int kSiteMaxChars = 200;
inline constexpr int kRememberedSitesMax = 10000;

struct RegisterSettings {
    bool record = true;  // sessions go to the register by themselves
    QString engineer;    // empty: the desktop user
    QString uri;         // a team's server ("postgresql://..."); empty: the user's own file

    bool operator==(const RegisterSettings&) const = default;
};

// "ПрогРЗК/ПрогРЗК.conf" in the user's configuration folder: the file of all
// the program's remembered options.
QString ProgramSettingsPath();

// The settings file's trouble, in Russian; "" when it can be read (or is not there yet).
QString ProgramSettingsProblem(const QString& path);

RegisterSettings LoadRegisterSettings(const QString& path = ProgramSettingsPath());
// False, with a Russian sentence, when the file cannot be written (or is refused above).
bool SaveRegisterSettings(const RegisterSettings& settings, const QString& path = ProgramSettingsPath(),
                          QString* error = nullptr);

// The register the settings name: the server, or the user's own file; an
// error when the URI is not one the program reads.
RegisterUriResult RegisterConfigOf(const RegisterSettings& settings);

// The engineer an entry names: the name set, or the desktop user.
QString EngineerName(const RegisterSettings& settings);

// A site name as kept: blanks at the ends gone, control characters out, at
// most kSiteMaxChars characters.
QString CleanSiteName(const QString& site);

// Which device the engineer named: by its dispatcher numbers (phone keys)
// when it holds any, else by the adapter's identity; empty when neither is
// known, and then nothing is remembered.
QString SiteMemoryKey(const QStringList& phoneKeys, const QString& adapter);

// The site remembered for a device (memory key above); nothing when none.
std::optional<QString> RememberedSite(const QString& key, const QString& path = ProgramSettingsPath());
// Remembers the site (an empty name too: the engineer chose not to give
// one). At most kRememberedSitesMax devices are kept; false when the file
// cannot be written or is full.
bool RememberSite(const QString& key, const QString& site, const QString& path = ProgramSettingsPath());

}  // namespace rzk
