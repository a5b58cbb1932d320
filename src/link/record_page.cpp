/*
 * Builds the commissioning report from a SessionRecord as a single HTML page and saves it.
 * RecordHtml joins the sections in a fixed order: header, breaks, engineer's note, writes, checks,
 * settings and the commands as sent, then a signature line. Each section helper returns a fragment
 * with its own heading. Record text goes through Esc or PlainHtml, while device and command text
 * goes to WireHtml, CommandHtml or FieldValueHtml together with the copy mode. Writes and
 * SentCommands number the writes the same way, so each "as sent" link reaches its anchor.
 * SaveRecordHtml writes the page as UTF-8.
 */
#include "link/record_page.h"

#include <QFileInfo>
#include <QSaveFile>

#include <map>
#include <utility>

#include "link/session_checks.h"
#include "link/session_record.h"
#include "protocol/program_title.h"
#include "protocol/shown_values.h"

namespace rzk {

namespace {

QString Esc(const QString& text)
{
    return PlainHtml(text);
}

QString Utf8(const std::string& text)
{
    // Record strings are read as UTF-8 bytes. The explicit size takes the whole string, embedded
    // null bytes included, and does not rely on a terminator.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString DateText(const LocalTime& t)
{
    return ClockDateText(t);
}

QString TimeText(const LocalTime& t)
{
    return ClockTimeText(t);
}

QString Section(const QString& title)
{
    return QStringLiteral("<h2>%1</h2>\n").arg(Esc(title));
}

QString Note(const QString& text)
{
    return QStringLiteral("<p class=\"muted\">%1</p>\n").arg(Esc(text));
}

// ---------------------------------------------------------------- header

QString Header(const SessionRecord& record, const LocalTime& madeAt, RecordCopy copy)
{
    // Each row's name is escaped, but its value goes in as given. Callers escape plain values
    // themselves and pass ready markup, such as the bold version, unchanged.
    QString html = QStringLiteral("<h1>Протокол пусконаладки РЗК</h1>\n<table class=\"meta\" cellspacing=\"0\">\n");
    const auto row = [&html](const QString& name, const QString& value) {
        html += QStringLiteral("<tr><td class=\"name\">%1</td><td>%2</td></tr>\n").arg(Esc(name), value);
    };
    row(QStringLiteral("Сеанс начат"),
        Esc(DateText(record.startedAt) + QStringLiteral(", ") + TimeText(record.startedAt)));
    row(QStringLiteral("Отчёт составлен"), Esc(DateText(madeAt) + QStringLiteral(", ") + TimeText(madeAt)));
    row(QStringLiteral("Порт"), Esc(Utf8(record.port)));
    // An empty version shows "not read" in italics rather than an empty bold cell.
    row(QStringLiteral("Версия РЗК"), record.version.empty()
                                          ? QStringLiteral("<i>не прочитана</i>")
                                          : QStringLiteral("<b>%1</b>").arg(WireHtml(record.version, copy)));
    row(QStringLiteral("Программа"), QString::fromUtf8(kProgramTitle));
    return html + QStringLiteral("</table>\n");
}

// ---------------------------------------------------------------- writes

QString OutcomeHtml(const RecordedWrite& write)
{
    // NoAnswer breaks out of the switch to the fallback below. Any outcome not named in the cases
    // therefore also reads "нет ответа".
    switch (write.outcome) {
    case WriteOutcome::Confirmed:
        return QStringLiteral("<span class=\"ok\">подтверждена</span>");
    case WriteOutcome::Refused:
        return QStringLiteral("<span class=\"bad\">отказ</span><br><span class=\"small\">%1</span>")
            .arg(Esc(Utf8(write.reason)));
    case WriteOutcome::NoAnswer:
        break;
    }
    return QStringLiteral("<span class=\"warn\">нет ответа</span>");
}

// A write as the windows show what it sets (the mode by its name, a number
// as its edit shows it), with a link to the command as it was sent; every
// other command as it was sent, field by field where it carries a block.
QString SentHtml(const RecordedWrite& w, int n, RecordCopy copy)
{
    // ShownWrite gives title/value pairs for a write it can present. For any other command it
    // gives nothing, and the cell shows the command itself. The anchor number n must equal the one
    // SentCommands gives the same write, which it does because both count every write from 1 in
    // record order.
    const auto shown = ShownWrite(w.command);
    if (!shown)
        return QStringLiteral("<span class=\"code\">%1</span>").arg(CommandHtml(w.command, copy));
    QString html;
    for (const auto& [title, value] : *shown)
        html += QStringLiteral("%1: <b>%2</b><br>").arg(Esc(Utf8(title)), Esc(Utf8(value)));
    return html + QStringLiteral("<a class=\"small\" href=\"#sent-%1\">как отправлено</a>").arg(n);
}

// The commands whose row shows what they set, as they were sent.
QString SentCommands(const SessionRecord& record, RecordCopy copy)
{
    QString rows;
    // n counts every write, shown or not, so anchors match the № column of the writes table. For
    // example, if write 2 is a plain command and write 3 is shown, the only anchor is sent-3.
    int n = 0;
    for (const auto& w : record.writes) {
        ++n;
        if (ShownWrite(w.command))
            rows += QStringLiteral("<tr><td><a name=\"sent-%1\"></a>%1</td><td class=\"code\">%2</td></tr>\n")
                        .arg(n)
                        .arg(CommandHtml(w.command, copy));
    }
    // With no shown writes the whole section, heading included, is left out.
    if (rows.isEmpty())
        return {};
    return Section(QStringLiteral("Команды записи, как отправлены")) +
           QStringLiteral("<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">\n"
                          "<thead><tr><th width=\"4%\">№</th><th>Отправлено</th></tr></thead>\n") +
           rows + QStringLiteral("</table>\n");
}

QString Writes(const SessionRecord& record, RecordCopy copy)
{
    QString html = Section(QStringLiteral("Записи в устройство"));
    // An empty list still gets its heading, followed by a note instead of a table.
    if (record.writes.empty())
        return html + Note(QStringLiteral("В этом сеансе в РЗК ничего не записывалось."));
    // The bool is added as 0 or 1, so only Confirmed outcomes count. Refused and NoAnswer both
    // count as not confirmed.
    int confirmed = 0;
    for (const auto& w : record.writes)
        confirmed += w.outcome == WriteOutcome::Confirmed;
    html +=
        QStringLiteral("<p>Записей: %1, подтверждено устройством: %2.</p>\n").arg(record.writes.size()).arg(confirmed);
    html += QStringLiteral("<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">\n"
                           "<thead><tr><th width=\"4%\">№</th><th width=\"11%\">Время</th><th width=\"23%\">Что</th>"
                           "<th>Записано</th><th width=\"20%\">Результат</th></tr></thead>\n");
    int n = 0;
    for (const auto& w : record.writes) {
        ++n;
        // n fills %1 through its own arg call. The four strings then fill %2-%5 in a single call,
        // so a "%" followed by a digit inside a value is not taken for a later placeholder.
        html += QStringLiteral("<tr><td>%1</td><td class=\"nowrap\">%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                    .arg(n)
                    .arg(TimeText(w.time), Esc(Utf8(w.what)), SentHtml(w, n, copy), OutcomeHtml(w));
    }
    return html + QStringLiteral("</table>\n");
}

// ---------------------------------------------------------------- settings

// A field as the engineer knows it.
QString FieldLabel(SettingsGroupId group, const std::string& name)
{
    // Phones and allowed commands are both labelled "Номер" with the field name. In the sensor
    // channel group the field named "9" is the discrete inputs and every other name is a channel.
    // Groups not listed show the raw field name.
    const QString n = Utf8(name);
    switch (group) {
    case SettingsGroupId::Mode:
        return QStringLiteral("Режим");
    case SettingsGroupId::Phones:
    case SettingsGroupId::AllowedCommands:
        return QStringLiteral("Номер %1").arg(n);
    case SettingsGroupId::DeviceTable:
        return QStringLiteral("Прибор %1").arg(n);
    case SettingsGroupId::SensorChannels:
        return name == "9" ? QStringLiteral("Дискретные входы") : QStringLiteral("Канал %1").arg(n);
    case SettingsGroupId::SensorCalibration:
        return QStringLiteral("Канал %1").arg(n);
    case SettingsGroupId::TransferModes:
        return QStringLiteral("Режимы");
    default:
        break;
    }
    return n;
}

QString ValueHtml(SettingsGroupId group, const std::string& name, const std::string* value, RecordCopy copy)
{
    // The order of the checks matters. A field absent from this snapshot shows a dash, and an
    // empty field shows "(пусто)". The FTP password is replaced by HiddenMark only when it is
    // non-empty, because the empty check comes first.
    if (!value)
        return QStringLiteral("<span class=\"muted\">—</span>");
    if (value->empty())
        return QStringLiteral("<span class=\"muted\">(пусто)</span>");
    if (group == SettingsGroupId::Ftp && name == "pass")
        return HiddenMark();
    const QString raw = FieldValueHtml(group, name, *value, copy);
    // The mode by its name, a number as its edit shows it; the value as the
    // device holds it beside, in grey.
    if (const std::string shown = ShownFieldValue(group, name, *value); !shown.empty())
        return QStringLiteral("%1 <span class=\"code muted\">%2</span>").arg(Esc(Utf8(shown)), raw);
    return QStringLiteral("<span class=\"code\">%1</span>").arg(raw);
}

// The fields of a group in both snapshots, by name and occurrence, in the
// order they first appear.
std::vector<std::pair<std::string, int>> FieldKeys(const SettingsGroup* a, const SettingsGroup* b)
{
    // A field is keyed by its name and its occurrence count within its group, so repeated names
    // stay apart: fields a, b, a give (a,1), (b,1), (a,2). seen restarts for each snapshot. Keys
    // from b are appended after a's, and only when a lacks them.
    std::vector<std::pair<std::string, int>> keys;
    for (const SettingsGroup* g : {a, b}) {
        if (!g)
            continue;
        std::map<std::string, int> seen;
        for (const auto& f : g->fields) {
            const std::pair<std::string, int> key{f.name, ++seen[f.name]};
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
    }
    return keys;
}

QString StateHtml(const SettingsGroup* g, RecordCopy copy)
{
    // A null group means there is no snapshot at the end. Any state other than Read is coloured as
    // a warning, with the device's answer beside it when there is one.
    if (!g)
        return QStringLiteral("<span class=\"muted\">не прочитано</span>");
    QString text = Esc(Utf8(std::string(GroupStateTitle(g->state))));
    if (!g->answer.empty())
        text += QStringLiteral(" (<span class=\"code\">%1</span>)").arg(WireHtml(g->answer, copy));
    return g->state == GroupState::Read ? text : QStringLiteral("<span class=\"warn\">%1</span>").arg(text);
}

QString Settings(const SessionRecord& record, RecordCopy copy)
{
    QString html = Section(QStringLiteral("Настройки: как прочитаны впервые и в конце сеанса"));
    const SettingsSnapshot& first = record.initial;
    // last stays null until the settings at the end have been read. The end column then shows "не
    // прочитано" for each group and a dash for each field.
    const SettingsSnapshot* last = record.final ? &*record.final : nullptr;
    QStringList unread;
    QString rows;
    for (SettingsGroupId id : AllSettingsGroups()) {
        const SettingsGroup& a = first.Group(id);
        const SettingsGroup* b = last ? &last->Group(id) : nullptr;
        const QString title = Esc(Utf8(std::string(SettingsGroupTitle(id))));
        // A group unread in both snapshots gets no rows; it is only named in the closing "Не
        // читались" note. A group read at either time is shown.
        if (a.state == GroupState::NotRead && (!b || b->state == GroupState::NotRead)) {
            unread << Utf8(std::string(SettingsGroupTitle(id)));
            continue;
        }
        rows += QStringLiteral("<tr class=\"group\"><td><b>%1</b></td><td>%2</td><td>%3</td></tr>\n")
                    .arg(title, StateHtml(&a, copy), StateHtml(b, copy));
        // Rows are marked changed only when both snapshots read the group. A field missing from
        // one side then counts as changed, for example a number present at first but absent at the
        // end.
        const bool compare = b && a.state == GroupState::Read && b->state == GroupState::Read;
        for (const auto& [name, occurrence] : FieldKeys(&a, b)) {
            const std::string* va = a.Field(name, occurrence);
            const std::string* vb = b ? b->Field(name, occurrence) : nullptr;
            const bool changed = compare && (!va || !vb || *va != *vb);
            QString label = FieldLabel(id, name);
            // The occurrence is added only for repeats. The second field of a phone group named
            // "1" reads "Номер 1 (2)", while the first stays "Номер 1".
            if (occurrence > 1)
                label += QStringLiteral(" (%1)").arg(occurrence);
            rows += QStringLiteral("<tr%1><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                        .arg(changed ? QStringLiteral(" class=\"changed\"") : QString(), Esc(label),
                             ValueHtml(id, name, va, copy), ValueHtml(id, name, vb, copy));
        }
    }
    // The hint to read the end settings comes before the table and appears even when no group has
    // rows.
    if (!last)
        html += Note(QStringLiteral("Настройки в конце сеанса не прочитаны (кнопка «Прочитать настройки РЗК» "
                                    "в окне отчёта)."));
    if (!rows.isEmpty()) {
        // The highlighting line appears only with a snapshot at the end, since without one nothing
        // is compared.
        if (last)
            html += QStringLiteral("<p>Значения, изменившиеся за сеанс, выделены.</p>\n");
        html += QStringLiteral("<table class=\"grid settings\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">\n"
                               "<thead><tr><th width=\"26%\">Параметр</th><th width=\"37%\">Прочитано впервые</th>"
                               "<th width=\"37%\">В конце сеанса</th></tr></thead>\n") +
                rows + QStringLiteral("</table>\n");
    }
    if (!unread.isEmpty())
        html += Note(QStringLiteral("Не читались: %1.").arg(unread.join(QStringLiteral(", "))));
    return html;
}

// ---------------------------------------------------------------- checks

QString CheckValueHtml(const CheckRow& row)
{
    // Only the value takes the tone's style; row.more follows unstyled in every case. Muted, like
    // any tone not named, falls through to the grey span.
    const QString value = Esc(row.value);
    switch (row.tone) {
    case CheckTone::Plain:
        return value + Esc(row.more);
    case CheckTone::Figure:
        return QStringLiteral("<b>%1</b>").arg(value) + Esc(row.more);
    case CheckTone::Ok:
        return QStringLiteral("<span class=\"ok\">%1</span>").arg(value) + Esc(row.more);
    case CheckTone::Bad:
        return QStringLiteral("<span class=\"bad\">%1</span>").arg(value) + Esc(row.more);
    case CheckTone::Warn:
        return QStringLiteral("<span class=\"warn\">%1</span>").arg(value) + Esc(row.more);
    case CheckTone::Muted:
        break;
    }
    return QStringLiteral("<span class=\"muted\">%1</span>").arg(value) + Esc(row.more);
}

QString Checks(const SessionRecord& record)
{
    QString html = Section(QStringLiteral("Проверки в окне «Тест РЗК65»"));
    // An empty list of rows yields only the note, not an empty table.
    const std::vector<CheckRow> rows = SessionCheckRows(record);
    if (rows.empty())
        return html + Note(QStringLiteral("Окно «Тест РЗК65» в этом сеансе не открывалось."));
    html += QStringLiteral("<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">\n");
    for (const CheckRow& row : rows)
        html +=
            QStringLiteral("<tr><td width=\"34%\">%1</td><td>%2</td></tr>\n").arg(Esc(row.name), CheckValueHtml(row));
    return html + QStringLiteral("</table>\n");
}

// ---------------------------------------------------------------- breaks

QString LinkEventText(const LinkEvent& event)
{
    switch (event.kind) {
    case LinkEventKind::Closed:
        return QStringLiteral("Связь прервана: порт закрыт");
    case LinkEventKind::Lost:
        return QStringLiteral("Связь прервана: связь с портом потеряна");
    case LinkEventKind::Restored:
        break;
    }
    // Restored, and any kind not named above, reads as a restored link with the port it opened.
    return QStringLiteral("Связь восстановлена: порт %1 открыт").arg(Utf8(event.port));
}

// The breaks in the connection during the session, when there were any.
QString Links(const SessionRecord& record)
{
    // Without break events the section is left out entirely, heading included.
    if (record.links.empty())
        return QString();
    QString html = Section(QStringLiteral("Перерывы связи"));
    html += QStringLiteral("<table class=\"grid\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\">\n");
    for (const LinkEvent& event : record.links)
        html += QStringLiteral("<tr><td width=\"20%\" class=\"nowrap\">%1</td><td>%2</td></tr>\n")
                    .arg(Esc(DateText(event.time) + QStringLiteral(", ") + TimeText(event.time)),
                         Esc(LinkEventText(event)));
    return html + QStringLiteral("</table>\n");
}

// ---------------------------------------------------------------- note

QString EngineerNote(const SessionRecord& record)
{
    QString html = Section(QStringLiteral("Примечание инженера"));
    // The note is trimmed, so a note of only spaces or blank lines counts as none. PlainHtml
    // receives true as a second argument here, which Esc never passes.
    const QString note = Utf8(record.note).trimmed();
    if (note.isEmpty())
        html += Note(QStringLiteral("Нет примечания."));
    else
        html += QStringLiteral("<p>%1</p>\n").arg(PlainHtml(note, true));
    return html;
}

// Styles for the classes the section helpers use, among them ok, bad, warn, muted, code, group,
// changed, nowrap, small and sign. @page sets A4 with 20 mm margins for printing.
const char* const kStyle = R"(
body { font-family: 'DejaVu Sans', Verdana, sans-serif; font-size: 10pt; color: #000; }
h1 { font-size: 16pt; margin: 0 0 8px 0; }
h2 { font-size: 12pt; margin: 16px 0 6px 0; border-bottom: 1px solid #555; }
table.meta td { padding: 1px 12px 1px 0; }
table.meta td.name { color: #444; }
table.grid { border-collapse: collapse; border: 1px solid #888; }
table.grid th { background-color: #e4e8ec; text-align: left; border: 1px solid #888; }
table.grid td { border: 1px solid #888; vertical-align: top; font-size: 9pt; }
table.settings td { font-size: 8.5pt; }
table.settings .code { font-size: 8.5pt; }
tr.group td { background-color: #f2f4f6; }
tr.changed td { background-color: #fff1b8; font-weight: bold; }
.code { font-family: 'DejaVu Sans Mono', monospace; font-size: 9pt; word-break: break-all; }
.ok { color: #1a7f2e; font-weight: bold; }
.bad { color: #c62020; font-weight: bold; }
.warn { color: #b35c00; font-weight: bold; }
.muted { color: #666; }
.nowrap { white-space: nowrap; }
.small { font-size: 8pt; }
.ctl { color: #b35c00; }
p.sign { margin-top: 28px; }
@page { size: A4; margin: 20mm; }
)";

}  // namespace

QString RecordHtml(const SessionRecord& record, const LocalTime& madeAt, RecordCopy copy)
{
    // The page title carries the session's start date. The style sheet is embedded, so the saved
    // file needs nothing beside it.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<title>Протокол пусконаладки РЗК, %1</title>\n<style>%2</style>\n</head>\n<body>\n")
                       .arg(DateText(record.startedAt), QString::fromUtf8(kStyle));
    html += Header(record, madeAt, copy);
    // Links and SentCommands return empty strings when they have nothing to show, so their
    // sections simply vanish from the page.
    html += Links(record);
    html += EngineerNote(record);
    html += Writes(record, copy);
    html += Checks(record);
    html += Settings(record, copy);
    html += SentCommands(record, copy);
    html += QStringLiteral("<p class=\"sign\">Инженер: ____________________ &nbsp; Подпись: ____________ &nbsp; "
                           "Дата: __________</p>\n");
    return html + QStringLiteral("</body>\n</html>\n");
}

namespace {

QString CannotWrite(const QString& path)
{
    // Only the file name, not the full path, goes into the message.
    return QStringLiteral("Не удалось записать файл %1").arg(QFileInfo(path).fileName());
}

}  // namespace

bool SaveRecordHtml(const QString& html, const QString& path, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit leaves any earlier file at path as it was. All three
    // failures give the same message, and error may be null.
    QSaveFile file(path);
    const QByteArray bytes = html.toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = CannotWrite(path);
    return false;
}

}  // namespace rzk
