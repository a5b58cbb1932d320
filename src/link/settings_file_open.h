#pragma once
// Reads a settings file from disk for the backup window and the headless
// program. Only a regular file is read (a link is followed to what it names),
// and only up to a size no saved copy of a device's settings comes near: a
// named pipe, a device, a folder or a huge file is refused at once with a
// message, so opening a file can neither stop the program nor fill the memory.
#include <QByteArray>
#include <QString>

namespace rzk {

// A saved copy is a few kilobytes; a file past this is not one.
inline constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

struct SettingsFileBytes {
    QByteArray bytes;
    // Why the file was not read (one Russian sentence naming the file);
    // empty when it was.
    QString error;
};

SettingsFileBytes ReadSettingsFileBytes(const QString& path);

}  // namespace rzk
