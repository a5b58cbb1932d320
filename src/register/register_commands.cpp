#include "register/register_commands.h"

#include "register/register_format.h"

#include <utility>

namespace rzk {

namespace {

RegisterOutput Failed(const QString& error)
{
    RegisterOutput output;
    output.exitCode = 1;
    output.error = error;
    return output;
}

RegisterOutput Done(const QByteArray& out)
{
    RegisterOutput output;
    output.out = out;
    return output;
}

}  // namespace

RegisterUriResult RegisterConfigFromArgument(const QString& value)
{
    if (value.startsWith(QLatin1String("postgres"), Qt::CaseInsensitive) && value.contains(QLatin1String("://")))
        return ParseRegisterUri(value);
    RegisterUriResult result;
    if (value.contains(QLatin1String("://"))) {
        result.error = QStringLiteral("Адрес журнала не принят: ожидается адрес вида "
                                      "postgresql://пользователь@сервер/база или путь к файлу журнала.");
        return result;
    }
    result.ok = true;
    result.config = value.isEmpty() ? DefaultRegisterConfig() : SqliteRegisterConfig(value);
    return result;
}

RegisterOutput RegisterListCommand(RegisterStore& store, const RegisterQuery& query, bool json)
{
    const auto rows = store.Search(query);
    if (!rows)
        return Failed(store.Error());
    return Done(json ? FormatListJson(*rows) : FormatListText(*rows).toUtf8());
}

RegisterOutput RegisterShowCommand(RegisterStore& store, qint64 id, bool json)
{
    const auto entry = store.Entry(id);
    if (!entry)
        return Failed(store.Error());
    return Done(json ? FormatEntryJson(*entry) : FormatEntryText(*entry).toUtf8());
}

RegisterOutput RegisterDiffCommand(RegisterStore& store, qint64 first, qint64 second, bool json)
{
    std::optional<RegisterEntry> a = store.Entry(first);
    if (!a)
        return Failed(store.Error());
    std::optional<RegisterEntry> b;
    if (second > 0) {
        b = store.Entry(second);
        if (!b)
            return Failed(store.Error());
    } else {
        const auto history = store.History(DeviceKey(*a), kRegisterMaxRows);
        if (!history)
            return Failed(store.Error());
        qsizetype at = 0;
        while (at < history->size() && (*history)[at].id != first)
            ++at;
        if (at + 1 >= history->size())
            return Failed(QStringLiteral("У устройства сессии №%1 нет более ранней сессии в журнале.").arg(first));
        b = store.Entry((*history)[at + 1].id);
        if (!b)
            return Failed(store.Error());
        std::swap(a, b);  // the earlier visit first
    }
    const RegisterDiff diff = DiffEntries(*a, *b);
    if (!diff.error.isEmpty())
        return Failed(diff.error);
    return Done(json ? FormatDiffJson(*a, *b, diff) : FormatDiffText(*a, *b, diff).toUtf8());
}

RegisterOutput RegisterExportCommand(RegisterStore& store, const RegisterQuery& query)
{
    const auto rows = store.Search(query);
    if (!rows)
        return Failed(store.Error());
    return Done(FormatCsv(*rows));
}

}  // namespace rzk
