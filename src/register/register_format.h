#pragma once
// What the register shows: the difference between two visits field by field,
// and the texts the window and the headless program print: a list, one
// session in full, a difference, each as plain text or JSON, and a list as
// CSV for a spreadsheet. Everything read from the register is shown as plain
// text: control characters become blanks.
#include <QByteArray>
#include <QList>
#include <QString>

#include "register/register_entry.h"
#include "register/register_store.h"

namespace rzk {

// One field that differs between two sessions' settings. A group read in one
// session and not in the other is one change with an empty field and the
// group's state on each side.
struct RegisterFieldChange {
    QString group;  // "Режим работы", ...
    QString field;  // the field's name; "" for the group's state
    int occurrence = 1;
    std::optional<QString> first;  // the value as the settings file writes it; nothing: absent
    std::optional<QString> second;

    bool operator==(const RegisterFieldChange&) const = default;
};

struct RegisterDiff {
    QList<RegisterFieldChange> changes;
    QString error;  // Russian, when a session has no settings to compare
};

// The settings each session left the device with (read last, else read
// first), compared with the protocol's own field comparison.
RegisterDiff DiffEntries(const RegisterEntry& first, const RegisterEntry& second);

QString FormatListText(const QList<RegisterSummary>& rows);
QByteArray FormatListJson(const QList<RegisterSummary>& rows);
QString FormatEntryText(const RegisterEntry& entry);
QByteArray FormatEntryJson(const RegisterEntry& entry);
QString FormatDiffText(const RegisterEntry& first, const RegisterEntry& second, const RegisterDiff& diff);
QByteArray FormatDiffJson(const RegisterEntry& first, const RegisterEntry& second, const RegisterDiff& diff);

// RFC 4180: a header line, CRLF line ends, a field with a comma, a quote or a
// line break in quotes (quotes doubled). A value beginning with "=", "+",
// "-", "@" (or a tab or CR) gets a leading "'", so a spreadsheet shows it and
// does not run it as a formula. UTF-8.
QByteArray FormatCsv(const QList<RegisterSummary>& rows);
QString CsvField(const QString& value);

}  // namespace rzk
