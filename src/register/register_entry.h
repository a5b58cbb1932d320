#pragma once
// One entry of the device register: what a commissioning session did to a
// device, as the program keeps it for the team. Every text is UTF-8 (the
// window and the headless program turn the session record's Windows-1251
// texts into display form before they hand the entry over); the settings are
// the settings-file text of the snapshot (settings_file.h).
//
// Which device an entry is about (its device key): the site name when the
// engineer gave one (case, blanks at the ends and runs of blanks inside do
// not count), else the dispatcher telephone numbers the device holds (the
// settings read last, or first), sorted; with neither the entry stands alone.
// The adapter identity is not used: the cable goes with the engineer from
// device to device.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "protocol/settings_file.h"

namespace rzk {

// A write as the session record holds it, in display form.
struct RegisterWrite {
    QDateTime time;
    QString what;     // "Режим работы", "Номер телефона 3", ...
    QString command;  // the text as sent, without checksum and LF
    QString outcome;  // "confirmed", "refused", "no-answer"
    QString answer;
    QString reason;

    bool operator==(const RegisterWrite&) const = default;
};

struct RegisterEntry {
    qint64 id = 0;  // given by the database; 0 before it is stored
    QString uuid;   // given when the entry is made; the same entry sent twice is stored once
    // A session that goes on is handed over again as it grows, with the same
    // uuid and a higher revision: the register keeps the highest.
    int revision = 0;
    QDateTime time;
    QString engineer;
    QString site;
    QString port;
    QString adapter;          // the adapter's USB identity
    QString version;          // the device's version text
    QString initialSettings;  // settings-file text of the settings read first
    QString finalSettings;    // and of those read last; empty when not read
    QList<RegisterWrite> writes;
    QString checks;  // the test window's checks, one a line
    QString note;

    bool operator==(const RegisterEntry&) const = default;
};

// A new entry: a fresh uuid, the time now, the desktop user as the engineer.
RegisterEntry NewRegisterEntry();
// The desktop user's name ($USER, $LOGNAME), "" when neither is set.
QString DesktopUser();

// The outcome words and how the engineer reads them.
QString WriteOutcomeTitle(const QString& outcome);

// The limits of one entry: a text field holds at most kRegisterMaxText bytes
// (UTF-8), an entry at most kRegisterMaxWrites writes. An entry over them is
// not taken (RegisterEntryProblem says why, in Russian; "" when it is fine).
inline constexpr qsizetype kRegisterMaxText = 1 << 20;
inline constexpr qsizetype kRegisterMaxWrites = 10000;
QString RegisterEntryProblem(const RegisterEntry& entry);

// The site as compared and searched: trimmed, inner blanks simplified, lower case.
QString SiteKey(const QString& site);
// A telephone number as compared and searched: its digits, the last ten of
// them ("+7 916 123-45-67", "89161234567" and "9161234567" are one number).
QString PhoneKey(const QString& number);
// The dispatcher numbers of an entry's device (from the settings read last,
// else first), as phone keys, sorted, without repeats.
QStringList EntryPhones(const RegisterEntry& entry);
// The dispatcher numbers of a snapshot whose numbers were read, as above;
// none when they were not read.
QStringList SnapshotPhones(const SettingsSnapshot& snapshot);
// The device key (see above).
QString DeviceKey(const RegisterEntry& entry);

// The settings text of an entry's settings parsed; nothing for an empty or
// broken text.
std::optional<SettingsSnapshot> ParseEntrySettings(const QString& text);
// The program's Windows-1251 table for the settings files (the same codec the
// user interface uses).
const WireCharset& RegisterCharset();

// The entry as one JSON object (the local queue's line, the "show --json"
// answer) and back; nothing for an object that is no entry.
QJsonObject EntryToJson(const RegisterEntry& entry);
std::optional<RegisterEntry> EntryFromJson(const QJsonObject& object);

// The time as stored and shown: "YYYY-MM-DD HH:MM:SS", local.
QString RegisterTimeText(const QDateTime& time);
QDateTime RegisterTimeFromText(const QString& text);

}  // namespace rzk
