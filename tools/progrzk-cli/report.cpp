/*
 * Turns a finished port job's result into a verdict: an exit status, a one-line summary, detail
 * lines for the engineer and a JSON object with the same facts. Each Judge function starts from
 * Begin, which carries over a job-level error. It then walks the groups that were read, compared
 * or written, counting those that fall short, and ends with Finish, which builds the JSON around
 * the group array it collected. Device values reach text through ShownValue and JSON through
 * FromWire.
 */
#include "report.h"

#include <QJsonArray>

#include "link/wire_text.h"
#include "protocol/settings_backup.h"

namespace rzk::cli {

namespace {

// A value on a line is cut to this many characters.
constexpr int kShownChars = 120;

// Converts using the view's explicit length, so a view without a terminating zero is read
// correctly.
QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Title(SettingsGroupId id)
{
    return QStringLiteral("«%1»").arg(Utf8(SettingsGroupTitle(id)));
}

QString Section(SettingsGroupId id)
{
    return Utf8(SettingsGroupSection(id));
}

// Stable English words for the JSON "result" key. The switch lists every Outcome, and the empty
// return after it is reached only for a value outside the enum.
QString OutcomeWord(GroupWriteResult::Outcome outcome)
{
    using O = GroupWriteResult::Outcome;
    switch (outcome) {
    case O::Written:
        return QStringLiteral("written");
    case O::Refused:
        return QStringLiteral("refused");
    case O::NoAnswer:
        return QStringLiteral("no-answer");
    case O::Mismatch:
        return QStringLiteral("mismatch");
    case O::ReadBackFailed:
        return QStringLiteral("read-back-failed");
    case O::NotWritable:
        return QStringLiteral("not-writable");
    case O::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

// A missing value becomes JSON null, which sets it apart from an empty string.
QJsonValue JsonValue(const std::optional<std::string>& wire)
{
    return wire ? QJsonValue(FromWire(*wire)) : QJsonValue(QJsonValue::Null);
}

QString FieldName(const FieldDifference& d)
{
    QString name = Utf8(d.name);
    // A field name that repeats in a group is told apart by its number: the third occurrence shows
    // as "name (3-е)", while the first has no suffix.
    if (d.occurrence > 1)
        name += QStringLiteral(" (%1-е)").arg(d.occurrence);
    return name;
}

QString Side(const std::optional<std::string>& wire)
{
    // An absent side reads "нет" rather than empty quotes, so "no value" and "empty value" stay
    // distinct.
    return wire ? QStringLiteral("«%1»").arg(ShownValue(*wire)) : QStringLiteral("нет");
}

// The differences of a group: lines for the text, entries for JSON.
void AddDifferences(SettingsGroupId id, const std::vector<FieldDifference>& differences, const QString& firstSide,
                    const QString& secondSide, QStringList& lines, QJsonArray& json)
{
    for (const FieldDifference& d : differences) {
        // Each difference gives one detail line and one JSON entry. The JSON keys are always
        // "file" and "device", whatever side labels the text uses.
        lines << QStringLiteral("    %1 %2: %3 %4, %5 %6")
                     .arg(Title(id), FieldName(d), firstSide, Side(d.first), secondSide, Side(d.second));
        json.append(QJsonObject{{QStringLiteral("field"), Utf8(d.name)},
                                {QStringLiteral("occurrence"), d.occurrence},
                                {QStringLiteral("file"), JsonValue(d.first)},
                                {QStringLiteral("device"), JsonValue(d.second)}});
    }
}

PortReport Begin(const PortResult& result)
{
    PortReport report;
    report.result = result;
    // A job-level error keeps the job's exit code and becomes the summary. With no error the code
    // starts at 0, and an interrupted job is raised to 1. The Judge functions may set both again
    // afterwards.
    report.exitCode = result.error.isEmpty() ? 0 : result.exitCode;
    if (!result.error.isEmpty())
        report.summary = result.error;
    else if (result.interrupted)
        report.exitCode = 1;
    return report;
}

QJsonObject Figures(const PortResult& r)
{
    // Byte counts are cast to qint64 because QJsonValue has no constructor taking std::size_t.
    return {{QStringLiteral("connectMs"), r.connectMs},
            {QStringLiteral("jobMs"), r.jobMs},
            {QStringLiteral("sentBytes"), static_cast<qint64>(r.sentBytes)},
            {QStringLiteral("receivedBytes"), static_cast<qint64>(r.receivedBytes)},
            {QStringLiteral("replies"), r.replies}};
}

void Finish(PortReport& report, const QJsonArray& groups)
{
    const PortResult& r = report.result;
    QJsonObject json{{QStringLiteral("port"), r.port},
                     {QStringLiteral("exit"), report.exitCode},
                     {QStringLiteral("ok"), report.exitCode == 0},
                     {QStringLiteral("summary"), report.summary},
                     {QStringLiteral("connected"), r.connected},
                     {QStringLiteral("interrupted"), r.interrupted},
                     {QStringLiteral("groups"), groups},
                     {QStringLiteral("figures"), Figures(r)}};
    // Optional keys appear only when set, so a reader of the JSON tests whether they are present
    // rather than comparing with empty strings.
    if (!r.error.isEmpty())
        json.insert(QStringLiteral("error"), r.error);
    if (!r.doctor.isEmpty())
        json.insert(QStringLiteral("doctor"), r.doctor);
    if (!r.stopReason.isEmpty())
        json.insert(QStringLiteral("stopReason"), r.stopReason);
    if (r.device && !r.device->device.empty())
        json.insert(QStringLiteral("device"), FromWire(r.device->device));
    report.json = json;
}

// The stop of a session, as the end of the summary.
QString Stopped(const PortResult& r)
{
    // A stop reason takes precedence over Ctrl+C, so a session that was both interrupted and
    // closed early shows only the reason.
    if (!r.stopReason.isEmpty())
        return QStringLiteral(" Прервано: %1.").arg(r.stopReason);
    if (r.interrupted)
        return QStringLiteral(" Прервано (Ctrl+C).");
    return {};
}

}  // namespace

QString ShownValue(const std::string& wire)
{
    const QString text = Utf8(EscapeWireValue(wire, Windows1251Charset()));
    // The cut counts characters after escaping, so escapes count toward the limit. For example, a
    // 200-character shown value keeps its first 120 characters followed by an ellipsis.
    return text.size() <= kShownChars ? text : text.left(kShownChars) + QChar(0x2026);
}

PortReport JudgeRead(const PortResult& result)
{
    PortReport report = Begin(result);
    QJsonArray groups;
    // With a job error or no snapshot, Begin's verdict stands and the group array stays empty.
    if (result.error.isEmpty() && result.device) {
        int unread = 0;
        for (const SettingsGroup& g : result.device->groups) {
            // A sensor unit that is not on the bus is an answer, not a failure.
            const bool ok = g.state == GroupState::Read || g.state == GroupState::Absent;
            // Only groups that are neither read nor absent get a detail line, but every group goes
            // into the JSON.
            unread += !ok;
            if (!ok)
                report.details << QStringLiteral("    %1: %2").arg(Title(g.id), Utf8(GroupStateTitle(g.state)));
            groups.append(QJsonObject{{QStringLiteral("group"), Section(g.id)},
                                      {QStringLiteral("state"), Utf8(GroupStateWord(g.state))}});
        }
        // A stopped read is status 1, even if every group was read.
        if (!result.stopReason.isEmpty() || result.interrupted) {
            report.exitCode = 1;
            report.summary = QStringLiteral("Чтение прервано: файл не записан.") + Stopped(result);
        } else {
            // For example, 2 groups in an error state give status 1 and the summary "групп без
            // данных: 2".
            report.exitCode = unread ? 1 : 0;
            report.summary = unread ? QStringLiteral("Настройки прочитаны; групп без данных: %1.").arg(unread)
                                    : QStringLiteral("Настройки прочитаны: все группы.");
        }
    }
    Finish(report, groups);
    return report;
}

PortReport JudgeCompare(const PortResult& result, const SettingsSnapshot& file)
{
    PortReport report = Begin(result);
    QJsonArray groups;
    if (result.error.isEmpty() && result.device) {
        int different = 0;
        int unread = 0;
        // Walks every group id rather than the device's list, so the file and the device are
        // matched by id.
        for (const SettingsGroupId id : AllSettingsGroups()) {
            const SettingsGroup& a = file.Group(id);
            const SettingsGroup& b = result.device->Group(id);
            QJsonObject group{{QStringLiteral("group"), Section(id)}};
            // A group for which the file holds no values is skipped and counts toward nothing.
            if (a.state != GroupState::Read) {
                group.insert(QStringLiteral("result"), QStringLiteral("skipped"));
            } else if (b.state != GroupState::Read) {
                ++unread;
                group.insert(QStringLiteral("result"), QStringLiteral("not-read"));
                group.insert(QStringLiteral("state"), Utf8(GroupStateWord(b.state)));
                report.details << QStringLiteral("    %1: в РЗК %2, сравнить нельзя")
                                      .arg(Title(id), Utf8(GroupStateTitle(b.state)));
            } else {
                const auto differences = CompareGroups(a, b);
                QJsonArray fields;
                AddDifferences(id, differences, QStringLiteral("в файле"), QStringLiteral("в РЗК"), report.details,
                               fields);
                different += !differences.empty();
                group.insert(QStringLiteral("result"),
                             differences.empty() ? QStringLiteral("equal") : QStringLiteral("differs"));
                if (!differences.empty())
                    group.insert(QStringLiteral("differences"), fields);
            }
            groups.append(group);
        }
        const bool stopped = !result.stopReason.isEmpty() || result.interrupted;
        if (stopped)
            report.summary = QStringLiteral("Сравнение не закончено.") + Stopped(result);
        else if (different == 0 && unread == 0)
            report.summary = QStringLiteral("РЗК совпадает с файлом во всех прочитанных группах.");
        else
            report.summary =
                QStringLiteral("Групп, отличающихся от файла: %1; не прочитано из РЗК: %2.").arg(different).arg(unread);
        // Any stop, difference or unread group gives status 1. For example, 0 differing groups and
        // 1 unread group give 1.
        report.exitCode = stopped || different || unread ? 1 : 0;
    }
    Finish(report, groups);
    return report;
}

PortReport JudgeApply(const PortResult& result, const std::vector<SettingsGroupId>& skipped,
                      const SettingsSnapshot& file)
{
    PortReport report = Begin(result);
    QJsonArray groups;
    // Writes are reported even when the job failed, so the groups done before the failure still
    // show. Begin's summary and exit code then stand.
    if (result.error.isEmpty() || !result.writes.empty()) {
        int written = 0;
        for (const GroupWriteResult& w : result.writes) {
            QJsonObject group{{QStringLiteral("group"), Section(w.id)},
                              {QStringLiteral("result"), OutcomeWord(w.outcome)},
                              {QStringLiteral("text"), OutcomeText(w)}};
            QString line = QStringLiteral("    %1: %2").arg(Title(w.id), OutcomeText(w));
            // Only a refusal that carried an answer shows it: escaped in the text, raw from the
            // wire in the JSON.
            if (w.outcome == GroupWriteResult::Outcome::Refused && !w.answer.empty()) {
                line += QStringLiteral(" (ответ %1)").arg(ShownValue(w.answer));
                group.insert(QStringLiteral("answer"), FromWire(w.answer));
            }
            report.details << line;
            if (w.outcome == GroupWriteResult::Outcome::Mismatch) {
                QJsonArray fields;
                AddDifferences(w.id, w.differences, QStringLiteral("в файле"), QStringLiteral("в РЗК"), report.details,
                               fields);
                group.insert(QStringLiteral("differences"), fields);
            }
            // Only Written counts as done. Mismatch, Cancelled and the other outcomes leave
            // written short of asked.
            written += w.outcome == GroupWriteResult::Outcome::Written;
            groups.append(group);
        }
        // Groups left out of the plan are listed after the writes, with the file's state as the
        // reason.
        for (const SettingsGroupId id : skipped) {
            report.details << QStringLiteral("    %1: пропущена: в файле %2")
                                  .arg(Title(id), Utf8(GroupStateTitle(file.Group(id).state)));
            groups.append(QJsonObject{{QStringLiteral("group"), Section(id)},
                                      {QStringLiteral("result"), QStringLiteral("skipped")}});
        }
        const int asked = static_cast<int>(result.writes.size());
        if (result.error.isEmpty()) {
            report.summary =
                QStringLiteral("Записано и подтверждено чтением групп: %1 из %2.").arg(written).arg(asked) +
                Stopped(result);
            // Status 0 only when every group asked for was written and confirmed and nothing
            // stopped the session. For example, 4 of 5 written gives 1.
            report.exitCode = written == asked && result.stopReason.isEmpty() && !result.interrupted ? 0 : 1;
        }
    }
    Finish(report, groups);
    return report;
}

QString ReportText(const PortReport& report)
{
    QString text = QStringLiteral("%1: %2\n").arg(report.result.port, report.summary);
    // The doctor's lines are indented under the summary. Blank lines stay empty rather than
    // getting trailing spaces.
    if (!report.result.doctor.isEmpty())
        for (const QString& line : report.result.doctor.trimmed().split(QLatin1Char('\n')))
            text += (line.isEmpty() ? QString() : QStringLiteral("    ") + line) + QLatin1Char('\n');
    if (!report.savedFile.isEmpty())
        text += QStringLiteral("    Файл: %1\n").arg(report.savedFile);
    for (const QString& line : report.details)
        text += line + QLatin1Char('\n');
    // The order is fixed: summary, doctor findings, saved file, details, then the record's page.
    if (!report.recordFile.isEmpty())
        text += QStringLiteral("    Протокол пусконаладки: %1\n").arg(report.recordFile);
    return text;
}

}  // namespace rzk::cli
