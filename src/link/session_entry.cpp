/*
 * Builds a session's register entry from its record and the caller's context, and decides whether
 * a session is worth an entry at all. Times, device texts and settings snapshots become the
 * entry's text fields. Only the newest writes are kept, and the engineer's note is cut to leave
 * room for a line on how many writes were left out. PortAdapter describes the USB adapter behind a
 * port name.
 */
#include "link/session_entry.h"

#include "link/session_checks.h"
#include "link/session_record.h"
#include "link/wire_text.h"
#include "serial/port_doctor.h"
#include "serial/usb_identity.h"

namespace rzk {

namespace {

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QDateTime Time(const LocalTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// NoAnswer, and any other value, gives "no-answer".
QString OutcomeWord(WriteOutcome outcome)
{
    switch (outcome) {
    case WriteOutcome::Confirmed:
        return QStringLiteral("confirmed");
    case WriteOutcome::Refused:
        return QStringLiteral("refused");
    case WriteOutcome::NoAnswer:
        break;
    }
    return QStringLiteral("no-answer");
}

// True as soon as one settings group is in any state other than NotRead.
bool AnyRead(const SettingsSnapshot& snapshot)
{
    for (SettingsGroupId id : AllSettingsGroups())
        if (snapshot.Group(id).state != GroupState::NotRead)
            return true;
    return false;
}

QString SettingsText(const SettingsSnapshot& snapshot)
{
    return Utf8(WriteSettingsFile(snapshot, Windows1251Charset()));
}

// A text the engineer typed, cut to what an entry holds (with a mark), so a
// long paste never costs the session its entry.
QString Fit(const QString& text, qsizetype bytes)
{
    // Starts from a quarter of the byte limit in characters. It then chops about a sixteenth, at
    // least one character, until text and mark fit. A trailing high surrogate is dropped so no
    // half pair remains.
    if (text.toUtf8().size() <= bytes)
        return text;
    const QString mark = QStringLiteral(" […]");
    QString cut = text.left(bytes / 4);  // at most 4 bytes a character in UTF-8
    while (!cut.isEmpty() && (cut + mark).toUtf8().size() > bytes)
        cut.chop(cut.size() / 16 + 1);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut + mark;
}

}  // namespace

// A session counts only once started and only if it read the version, made a write, read a
// settings group, took a final snapshot or got a status reply.
bool SessionWorthKeeping(const SessionRecord& record)
{
    return record.started && (!record.version.empty() || !record.writes.empty() || AnyRead(record.initial) ||
                              record.final.has_value() || record.status.replies > 0);
}

RegisterEntry SessionEntry(const SessionRecord& record, const SessionEntryContext& context)
{
    RegisterEntry entry = NewRegisterEntry();
    // An empty context uuid leaves the new entry's own. A blank engineer name falls back to the
    // desktop user.
    if (!context.uuid.isEmpty())
        entry.uuid = context.uuid;
    entry.revision = context.revision;
    entry.time = Time(record.startedAt);
    entry.engineer = context.engineer.trimmed().isEmpty() ? DesktopUser() : context.engineer.trimmed();
    entry.site = context.site;
    entry.port = Utf8(record.port);
    entry.adapter = context.adapter;
    entry.version = FromWire(record.version);
    entry.initialSettings = SettingsText(record.initial);
    if (record.final)
        entry.finalSettings = SettingsText(*record.final);
    const std::size_t total = record.writes.size();
    // With 130 writes and a limit of 100, the first 30 are skipped and indexes 30 to 129 are
    // copied.
    const std::size_t skipped =
        total > static_cast<std::size_t>(kRegisterMaxWrites) ? total - static_cast<std::size_t>(kRegisterMaxWrites) : 0;
    for (std::size_t i = skipped; i < total; ++i) {
        const RecordedWrite& w = record.writes[i];
        entry.writes.append({Time(w.time), Utf8(w.what), FromWire(w.command), OutcomeWord(w.outcome),
                             FromWire(w.answer), Utf8(w.reason)});
    }
    entry.checks = SessionCheckLines(record).join(QLatin1Char('\n'));
    // Room is left for the line about writes left out.
    entry.note = Fit(Utf8(record.note), kRegisterMaxText - 256);
    if (skipped > 0) {
        if (!entry.note.isEmpty())
            entry.note += QLatin1Char('\n');
        entry.note +=
            QStringLiteral("Записей в сеансе %1; в журнале последние %2.").arg(total).arg(entry.writes.size());
    }
    return entry;
}

QString PortAdapter(const std::string& port)
{
    const TUsbIdentity identity = UsbIdentityOf(port, TSystemRoots{});
    // An adapter that is not known gives an empty text.
    return identity.Known() ? Utf8(DescribeAdapter(identity)) : QString();
}

}  // namespace rzk
