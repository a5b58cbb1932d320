#include "register/register_entry.h"

#include <QJsonArray>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>

namespace rzk {

namespace {

const char* kTimeFormat = "yyyy-MM-dd HH:mm:ss";

QString TakeString(const QJsonObject& object, const char* key, bool* ok)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        *ok = false;
    return value.toString();
}

}  // namespace

QString DesktopUser()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    return user;
}

RegisterEntry NewRegisterEntry()
{
    RegisterEntry entry;
    entry.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.time = QDateTime::currentDateTime();
    entry.engineer = DesktopUser();
    return entry;
}

QString WriteOutcomeTitle(const QString& outcome)
{
    if (outcome == QLatin1String("confirmed"))
        return QStringLiteral("подтверждено");
    if (outcome == QLatin1String("refused"))
        return QStringLiteral("отказ устройства");
    return QStringLiteral("нет ответа");
}

QString RegisterEntryProblem(const RegisterEntry& entry)
{
    if (QUuid::fromString(entry.uuid).isNull())
        return QStringLiteral("У записи сессии нет идентификатора.");
    const QString* texts[] = {&entry.engineer,      &entry.site,    &entry.port,
                              &entry.adapter,       &entry.version, &entry.initialSettings,
                              &entry.finalSettings, &entry.checks,  &entry.note};
    qsizetype total = 0;
    for (const QString* text : texts)
        total = std::max(total, text->size() * 3);  // UTF-8 holds at most three bytes per UTF-16 unit
    for (const RegisterWrite& write : entry.writes)
        total = std::max(
            {total, write.what.size() * 3, write.command.size() * 3, write.answer.size() * 3, write.reason.size() * 3});
    if (total > kRegisterMaxText) {
        for (const QString* text : texts)
            if (text->toUtf8().size() > kRegisterMaxText)
                return QStringLiteral("Запись сессии слишком велика для журнала (поле длиннее %1 байт).")
                    .arg(kRegisterMaxText);
    }
    if (entry.writes.size() > kRegisterMaxWrites)
        return QStringLiteral("В записи сессии больше %1 записей в устройство.").arg(kRegisterMaxWrites);
    return {};
}

QString SiteKey(const QString& site)
{
    return site.simplified().toLower();
}

QString PhoneKey(const QString& number)
{
    QString digits;
    for (const QChar c : number)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits.size() > 10 ? digits.right(10) : digits;
}

const WireCharset& RegisterCharset()
{
    static const WireCharset charset = [] {
        WireCharset out;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
            const QString text = decoder.decode(QByteArrayView(&byte, 1));
            if (decoder.hasError() || text.size() != 1 || text[0] == QChar::ReplacementCharacter)
                continue;
            out.chars[static_cast<std::size_t>(b)] = text.toStdString();
        }
        return out;
    }();
    return charset;
}

std::optional<SettingsSnapshot> ParseEntrySettings(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    SettingsFileResult result = ParseSettingsFile(std::string_view(bytes.constData(), bytes.size()), RegisterCharset());
    return result.snapshot;
}

QStringList SnapshotPhones(const SettingsSnapshot& snapshot)
{
    QStringList phones;
    const SettingsGroup& group = snapshot.Group(SettingsGroupId::Phones);
    if (group.state != GroupState::Read)
        return phones;
    for (const SettingsField& field : group.fields) {
        // "8" and ten digits (then the rights); "0..." is an empty slot.
        if (field.value.size() < 11 || field.value[0] != '8')
            continue;
        const QString key = PhoneKey(QString::fromLatin1(field.value.substr(1, 10)));
        if (key.size() == 10 && !phones.contains(key))
            phones.append(key);
    }
    std::sort(phones.begin(), phones.end());
    return phones;
}

QStringList EntryPhones(const RegisterEntry& entry)
{
    for (const QString* text : {&entry.finalSettings, &entry.initialSettings}) {
        const std::optional<SettingsSnapshot> snapshot = ParseEntrySettings(*text);
        if (snapshot && snapshot->Group(SettingsGroupId::Phones).state == GroupState::Read)
            return SnapshotPhones(*snapshot);
    }
    return {};
}

QString DeviceKey(const RegisterEntry& entry)
{
    const QString site = SiteKey(entry.site);
    if (!site.isEmpty())
        return QStringLiteral("site:") + site;
    const QStringList phones = EntryPhones(entry);
    if (!phones.isEmpty())
        return QStringLiteral("phones:") + phones.join(QLatin1Char(','));
    return QStringLiteral("entry:") + entry.uuid;
}

QString RegisterTimeText(const QDateTime& time)
{
    return time.toString(QLatin1String(kTimeFormat));
}

QDateTime RegisterTimeFromText(const QString& text)
{
    return QDateTime::fromString(text, QLatin1String(kTimeFormat));
}

QJsonObject EntryToJson(const RegisterEntry& entry)
{
    QJsonArray writes;
    for (const RegisterWrite& w : entry.writes)
        writes.append(QJsonObject{{"time", RegisterTimeText(w.time)},
                                  {"what", w.what},
                                  {"command", w.command},
                                  {"outcome", w.outcome},
                                  {"answer", w.answer},
                                  {"reason", w.reason}});
    QJsonObject object{{"uuid", entry.uuid},
                       {"revision", entry.revision},
                       {"time", RegisterTimeText(entry.time)},
                       {"engineer", entry.engineer},
                       {"site", entry.site},
                       {"port", entry.port},
                       {"adapter", entry.adapter},
                       {"version", entry.version},
                       {"initial_settings", entry.initialSettings},
                       {"final_settings", entry.finalSettings},
                       {"writes", writes},
                       {"checks", entry.checks},
                       {"note", entry.note}};
    if (entry.id > 0)
        object.insert("id", entry.id);
    return object;
}

std::optional<RegisterEntry> EntryFromJson(const QJsonObject& object)
{
    bool ok = true;
    RegisterEntry entry;
    entry.id = object.value("id").toInteger();
    entry.uuid = TakeString(object, "uuid", &ok);
    const QJsonValue revision = object.value("revision");
    if (!revision.isUndefined() && !revision.isDouble())
        ok = false;
    entry.revision = revision.toInt();
    if (entry.revision < 0)
        ok = false;
    entry.time = RegisterTimeFromText(TakeString(object, "time", &ok));
    entry.engineer = TakeString(object, "engineer", &ok);
    entry.site = TakeString(object, "site", &ok);
    entry.port = TakeString(object, "port", &ok);
    entry.adapter = TakeString(object, "adapter", &ok);
    entry.version = TakeString(object, "version", &ok);
    entry.initialSettings = TakeString(object, "initial_settings", &ok);
    entry.finalSettings = TakeString(object, "final_settings", &ok);
    entry.checks = TakeString(object, "checks", &ok);
    entry.note = TakeString(object, "note", &ok);
    const QJsonValue writes = object.value("writes");
    if (!writes.isUndefined() && !writes.isArray())
        ok = false;
    for (const QJsonValue& value : writes.toArray()) {
        if (!value.isObject()) {
            ok = false;
            break;
        }
        const QJsonObject w = value.toObject();
        RegisterWrite write;
        write.time = RegisterTimeFromText(TakeString(w, "time", &ok));
        write.what = TakeString(w, "what", &ok);
        write.command = TakeString(w, "command", &ok);
        write.outcome = TakeString(w, "outcome", &ok);
        write.answer = TakeString(w, "answer", &ok);
        write.reason = TakeString(w, "reason", &ok);
        entry.writes.append(write);
    }
    if (!ok || !entry.time.isValid() || !RegisterEntryProblem(entry).isEmpty())
        return std::nullopt;
    return entry;
}

}  // namespace rzk
