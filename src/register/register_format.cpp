#include "register/register_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "protocol/settings_backup.h"

namespace rzk {

namespace {

// Text from the register as one plain line (or lines, when keepLines).
QString Plain(const QString& text, bool keepLines = false)
{
    QString out = text;
    for (QChar& c : out)
        if ((c.unicode() < 0x20 && !(keepLines && c == QLatin1Char('\n'))) || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return out;
}

QString Wire(const std::string& value)
{
    return QString::fromStdString(EscapeWireValue(value, RegisterCharset()));
}

QString Group(SettingsGroupId id)
{
    return QString::fromUtf8(SettingsGroupTitle(id).data(), static_cast<qsizetype>(SettingsGroupTitle(id).size()));
}

QString StateTitle(GroupState state)
{
    return QString::fromUtf8(GroupStateTitle(state).data(), static_cast<qsizetype>(GroupStateTitle(state).size()));
}

QString Shown(const std::optional<QString>& value)
{
    return value ? QStringLiteral("«%1»").arg(Plain(*value)) : QStringLiteral("нет");
}

QJsonValue JsonValue(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QString EntryTitle(const RegisterEntry& e)
{
    return QStringLiteral("№%1 от %2").arg(e.id).arg(RegisterTimeText(e.time));
}

QJsonObject SummaryJson(const RegisterSummary& s)
{
    return QJsonObject{{"id", s.id},
                       {"uuid", s.uuid},
                       {"time", RegisterTimeText(s.time)},
                       {"engineer", s.engineer},
                       {"site", s.site},
                       {"port", s.port},
                       {"adapter", s.adapter},
                       {"version", s.version},
                       {"phones", QJsonArray::fromStringList(s.phones)},
                       {"device", s.deviceKey},
                       {"writes", s.writes},
                       {"refused", s.refused},
                       {"note", s.note}};
}

}  // namespace

RegisterDiff DiffEntries(const RegisterEntry& first, const RegisterEntry& second)
{
    RegisterDiff diff;
    const RegisterEntry* entries[] = {&first, &second};
    std::optional<SettingsSnapshot> snapshots[2];
    for (int i = 0; i < 2; ++i) {
        const RegisterEntry& e = *entries[i];
        snapshots[i] = ParseEntrySettings(e.finalSettings);
        if (!snapshots[i])
            snapshots[i] = ParseEntrySettings(e.initialSettings);
        if (!snapshots[i]) {
            diff.error = QStringLiteral("У сессии %1 нет прочитанных настроек для сравнения.").arg(EntryTitle(e));
            return diff;
        }
    }
    for (SettingsGroupId id : AllSettingsGroups()) {
        const SettingsGroup& a = snapshots[0]->Group(id);
        const SettingsGroup& b = snapshots[1]->Group(id);
        if (a.state == GroupState::Read && b.state == GroupState::Read) {
            for (const FieldDifference& d : CompareGroups(a, b)) {
                RegisterFieldChange change;
                change.group = Group(id);
                change.field = QString::fromStdString(d.name);
                change.occurrence = d.occurrence;
                if (d.first)
                    change.first = Wire(*d.first);
                if (d.second)
                    change.second = Wire(*d.second);
                diff.changes.append(change);
            }
        } else if (a.state != b.state) {
            diff.changes.append({Group(id), QString(), 1, StateTitle(a.state), StateTitle(b.state)});
        }
    }
    return diff;
}

QString FormatListText(const QList<RegisterSummary>& rows)
{
    if (rows.isEmpty())
        return QStringLiteral("Сессий не найдено.\n");
    QString out;
    for (const RegisterSummary& s : rows) {
        QString line = QStringLiteral("%1  %2  %3  %4  %5  %6  записей %7")
                           .arg(s.id, 6)
                           .arg(RegisterTimeText(s.time), Plain(s.site.isEmpty() ? QStringLiteral("—") : s.site),
                                Plain(s.version.isEmpty() ? QStringLiteral("—") : s.version),
                                Plain(s.engineer.isEmpty() ? QStringLiteral("—") : s.engineer),
                                Plain(s.port.isEmpty() ? QStringLiteral("—") : s.port))
                           .arg(s.writes);
        if (s.refused > 0)
            line += QStringLiteral(" (не подтверждено %1)").arg(s.refused);
        if (!s.phones.isEmpty())
            line += QStringLiteral("  тел. ") + s.phones.join(QStringLiteral(", "));
        out += line + QLatin1Char('\n');
    }
    return out;
}

QByteArray FormatListJson(const QList<RegisterSummary>& rows)
{
    QJsonArray array;
    for (const RegisterSummary& s : rows)
        array.append(SummaryJson(s));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QString FormatEntryText(const RegisterEntry& e)
{
    QString out;
    auto line = [&out](const QString& title, const QString& value) {
        out +=
            title + QStringLiteral(": ") + (value.isEmpty() ? QStringLiteral("—") : Plain(value)) + QLatin1Char('\n');
    };
    line(QStringLiteral("Сессия"), EntryTitle(e));
    line(QStringLiteral("Идентификатор"), e.uuid);
    line(QStringLiteral("Инженер"), e.engineer);
    line(QStringLiteral("Объект"), e.site);
    line(QStringLiteral("Порт"), e.port);
    line(QStringLiteral("Адаптер"), e.adapter);
    line(QStringLiteral("Версия устройства"), e.version);
    line(QStringLiteral("Телефоны"), EntryPhones(e).join(QStringLiteral(", ")));
    out += QStringLiteral("Записи в устройство: %1\n").arg(e.writes.size());
    for (const RegisterWrite& w : e.writes) {
        out += QStringLiteral("  %1  %2  %3  %4")
                   .arg(RegisterTimeText(w.time), Plain(w.what), Plain(w.command), WriteOutcomeTitle(w.outcome));
        if (!w.reason.isEmpty())
            out += QStringLiteral(" (%1)").arg(Plain(w.reason));
        out += QLatin1Char('\n');
    }
    out += QStringLiteral("Проверки окна теста:\n") +
           (e.checks.isEmpty() ? QStringLiteral("—") : Plain(e.checks, true)) + QLatin1Char('\n');
    out += QStringLiteral("Примечание:\n") + (e.note.isEmpty() ? QStringLiteral("—") : Plain(e.note, true)) +
           QLatin1Char('\n');
    out += QStringLiteral("Настройки, прочитанные первыми:\n") +
           (e.initialSettings.isEmpty() ? QStringLiteral("—\n") : Plain(e.initialSettings, true));
    out += QStringLiteral("Настройки, прочитанные последними:\n") +
           (e.finalSettings.isEmpty() ? QStringLiteral("—\n") : Plain(e.finalSettings, true));
    return out;
}

QByteArray FormatEntryJson(const RegisterEntry& entry)
{
    QJsonObject object = EntryToJson(entry);
    object.insert("device", DeviceKey(entry));
    object.insert("phones", QJsonArray::fromStringList(EntryPhones(entry)));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString FormatDiffText(const RegisterEntry& first, const RegisterEntry& second, const RegisterDiff& diff)
{
    if (!diff.error.isEmpty())
        return diff.error + QLatin1Char('\n');
    QString out = QStringLiteral("Сравнение сессий %1 и %2\n").arg(EntryTitle(first), EntryTitle(second));
    if (diff.changes.isEmpty())
        return out + QStringLiteral("Настройки совпадают.\n");
    for (const RegisterFieldChange& c : diff.changes) {
        QString field = c.field.isEmpty() ? QStringLiteral("состояние") : Plain(c.field);
        if (c.occurrence > 1)
            field += QStringLiteral(" (%1)").arg(c.occurrence);
        out += QStringLiteral("%1, %2: %3 → %4\n").arg(c.group, field, Shown(c.first), Shown(c.second));
    }
    return out;
}

QByteArray FormatDiffJson(const RegisterEntry& first, const RegisterEntry& second, const RegisterDiff& diff)
{
    QJsonObject object{{"first", first.id}, {"second", second.id}};
    if (!diff.error.isEmpty())
        object.insert("error", diff.error);
    QJsonArray changes;
    for (const RegisterFieldChange& c : diff.changes)
        changes.append(QJsonObject{{"group", c.group},
                                   {"field", c.field},
                                   {"occurrence", c.occurrence},
                                   {"first", JsonValue(c.first)},
                                   {"second", JsonValue(c.second)}});
    object.insert("changes", changes);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString CsvField(const QString& value)
{
    QString text = value;
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text[0]))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r')) || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QByteArray FormatCsv(const QList<RegisterSummary>& rows)
{
    QString out = QStringLiteral("№,Дата,Инженер,Объект,Порт,Адаптер,Версия,Телефоны,Записей,Не подтверждено,"
                                 "Примечание,Идентификатор\r\n");
    for (const RegisterSummary& s : rows) {
        const QStringList fields = {QString::number(s.id),
                                    RegisterTimeText(s.time),
                                    s.engineer,
                                    s.site,
                                    s.port,
                                    s.adapter,
                                    s.version,
                                    s.phones.join(QLatin1Char(' ')),
                                    QString::number(s.writes),
                                    QString::number(s.refused),
                                    s.note,
                                    s.uuid};
        QStringList quoted;
        for (const QString& field : fields)
            quoted << CsvField(field);
        out += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

}  // namespace rzk
