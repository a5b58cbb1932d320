/*
 * Reads and writes the program's settings file as INI through QSettings: a register group with
 * record, engineer and uri, and a sites group mapping a hashed device key to a site name. Each
 * read and write of the file first passes ProgramSettingsProblem, so a refused file yields
 * defaults or nothing and is never written. SiteMemoryKey produces the key that RememberedSite and
 * RememberSite use.
 */
#include "register/register_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "register/register_entry.h"

namespace rzk {

namespace {

const QString kSitesGroup = QStringLiteral("sites");

// The file may be read: absent, or a regular file of a sane size.
bool Readable(const QString& path)
{
    return ProgramSettingsProblem(path).isEmpty();
}

}  // namespace

QString ProgramSettingsPath()
{
    // Named by the program, not by the process: the window and the headless
    // program read the one file.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ПрогРЗК"),
                     QStringLiteral("ПрогРЗК"))
        .fileName();
}

QString ProgramSettingsProblem(const QString& path)
{
    const QFileInfo info(path);
    // A dangling symlink does not exist yet is a link, so it falls through to isFile, which is
    // false for it, and is refused.
    if (!info.exists() && !info.isSymLink())
        return {};
    if (!info.isFile())
        return QStringLiteral("Файл настроек программы «%1» — не обычный файл; он не читается и не изменяется.")
            .arg(path);
    // Example: a 5 MiB file is over 4 << 20 bytes and the message names 4 МБ.
    if (info.size() > kProgramSettingsMaxBytes)
        return QStringLiteral("Файл настроек программы «%1» больше %2 МБ; он не читается и не изменяется.")
            .arg(path)
            .arg(kProgramSettingsMaxBytes >> 20);
    return {};
}

RegisterSettings LoadRegisterSettings(const QString& path)
{
    RegisterSettings settings;
    if (!Readable(path))
        return settings;
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("register"));
    // An absent record key means recording is on; engineer and uri are cut to 200 and 4096
    // characters whatever the file holds.
    settings.record = file.value(QStringLiteral("record"), true).toBool();
    settings.engineer = file.value(QStringLiteral("engineer")).toString().left(kSiteMaxChars);
    settings.uri = file.value(QStringLiteral("uri")).toString().left(4096);
    return settings;
}

bool SaveRegisterSettings(const RegisterSettings& settings, const QString& path, QString* error)
{
    const QString problem = ProgramSettingsProblem(path);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // The folder may not exist before the first save; the status after sync tells whether the
    // write reached the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("register"));
    file.setValue(QStringLiteral("record"), settings.record);
    file.setValue(QStringLiteral("engineer"), settings.engineer.trimmed());
    file.setValue(QStringLiteral("uri"), settings.uri.trimmed());
    file.endGroup();
    file.sync();
    if (file.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("Не удалось сохранить настройки программы в «%1».").arg(path);
        return false;
    }
    return true;
}

RegisterUriResult RegisterConfigOf(const RegisterSettings& settings)
{
    // A blank URI means the user's own file and counts as success.
    if (settings.uri.trimmed().isEmpty())
        return {true, DefaultRegisterConfig(), {}};
    return ParseRegisterUri(settings.uri.trimmed());
}

QString EngineerName(const RegisterSettings& settings)
{
    // simplified trims and collapses inner runs of whitespace, so "  a   b " becomes "a b" and an
    // all-blank name falls back to the desktop user.
    const QString name = settings.engineer.simplified();
    return name.isEmpty() ? DesktopUser() : name;
}

QString CleanSiteName(const QString& site)
{
    QString clean;
    for (const QChar c : site)
        clean += c.isPrint() ? c : QLatin1Char(' ');
    return clean.simplified().left(kSiteMaxChars);
}

QString SiteMemoryKey(const QStringList& phoneKeys, const QString& adapter)
{
    QString what;
    if (!phoneKeys.isEmpty()) {
        // Sorting and dropping repeats make the key independent of order: ["2","1","2"] and
        // ["1","2"] both hash "phones:1,2".
        QStringList sorted = phoneKeys;
        sorted.sort();
        sorted.removeDuplicates();
        what = QStringLiteral("phones:") + sorted.join(QLatin1Char(','));
    } else if (!adapter.isEmpty()) {
        what = QStringLiteral("adapter:") + adapter;
    } else {
        return {};
    }
    // A key of plain letters: the settings file gives "/" and "," meanings of its own.
    return QString::fromLatin1(QCryptographicHash::hash(what.toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::optional<QString> RememberedSite(const QString& key, const QString& path)
{
    if (key.isEmpty() || !Readable(path))
        return std::nullopt;
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(kSitesGroup);
    // An invalid QVariant means the key is absent; a stored value is cleaned again on the way out.
    const QVariant value = file.value(key);
    if (!value.isValid())
        return std::nullopt;
    return CleanSiteName(value.toString());
}

bool RememberSite(const QString& key, const QString& site, const QString& path)
{
    if (key.isEmpty() || !Readable(path))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(kSitesGroup);
    // The limit only refuses new devices: an already remembered key can still be overwritten when
    // the group is full.
    if (!file.contains(key) && file.childKeys().size() >= kRememberedSitesMax)
        return false;
    file.setValue(key, CleanSiteName(site));
    file.endGroup();
    file.sync();
    return file.status() == QSettings::NoError;
}

}  // namespace rzk
