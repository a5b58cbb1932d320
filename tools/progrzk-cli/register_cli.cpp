/*
 * Parses the arguments after "register" into an action, a query, an optional register place and
 * session numbers. Any malformed command line is refused with status 2 before the register is
 * touched. Only after the whole line checks out does it resolve the register's configuration, open
 * the store and call one of the four register commands. The command's output goes to standard
 * output as raw bytes, its error text to standard error, and its exit code is returned unchanged.
 */
#include "register_cli.h"

#include <QDate>

#include <cstdio>

#include "register/register_commands.h"
#include "register/register_settings.h"
#include "register/register_store.h"

namespace rzk::cli {

namespace {

// Every refusal of the command line ends here, with status 2, which sets it apart from status 1
// for a register that opened but failed.
int Refuse(const QString& why)
{
    std::fprintf(stderr, "progrzk-cli register: %s\n", why.toUtf8().constData());
    return 2;
}

// Only a positive whole number is a session number: "0", "-3" and "12x" all give false, the last
// because toLongLong fails and leaves 0.
bool Id(const QString& text, qint64* id)
{
    bool ok = false;
    *id = text.toLongLong(&ok);
    return ok && *id > 0;
}

}  // namespace

int RunRegister(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return Refuse(QStringLiteral("укажите действие: list, show, diff или export"));
    const QString action = arguments.front();
    RegisterQuery query;
    QString place;
    QStringList ids;
    bool json = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read that value again as an option. Gives false when the option is the last argument.
        const auto value = [&](QString* into) {
            if (i + 1 >= arguments.size())
                return false;
            *into = arguments[++i];
            return true;
        };
        QString date;
        if (a == QStringLiteral("--json")) {
            json = true;
        } else if (a == QStringLiteral("--register")) {
            if (!value(&place))
                return Refuse(QStringLiteral("после --register нужен адрес журнала"));
        } else if (a == QStringLiteral("--site") || a == QStringLiteral("--phone") ||
                   a == QStringLiteral("--version")) {
            // Picks which query field the value fills. A repeated option overwrites the earlier
            // value.
            QString* into = a == QStringLiteral("--site")    ? &query.site
                            : a == QStringLiteral("--phone") ? &query.phone
                                                             : &query.version;
            if (!value(into))
                return Refuse(QStringLiteral("после %1 нужно значение").arg(a));
        } else if (a == QStringLiteral("--from") || a == QStringLiteral("--to")) {
            if (!value(&date))
                return Refuse(QStringLiteral("после %1 нужна дата ГГГГ-ММ-ДД").arg(a));
            // Qt::ISODate takes the YYYY-MM-DD form here. A day that does not exist, such as the
            // 30th of February, gives an invalid QDate and is refused.
            const QDate day = QDate::fromString(date, Qt::ISODate);
            if (!day.isValid())
                return Refuse(QStringLiteral("дата «%1» не в виде ГГГГ-ММ-ДД").arg(date.left(40)));
            (a == QStringLiteral("--from") ? query.from : query.to) = day;
        } else if (a.startsWith(QLatin1Char('-'))) {
            // Echoed arguments are cut to 40 characters so that a long argument cannot flood the
            // message.
            return Refuse(QStringLiteral("неизвестный параметр «%1»").arg(a.left(40)));
        } else {
            // Bare arguments are collected as session numbers and checked only once the action is
            // known.
            ids << a;
        }
    }
    // The action is checked after the loop, so an unknown option is reported before an unknown
    // action.
    const bool listing = action == QStringLiteral("list") || action == QStringLiteral("export");
    if (!listing && action != QStringLiteral("show") && action != QStringLiteral("diff"))
        return Refuse(QStringLiteral("неизвестное действие «%1»: list, show, diff или export").arg(action.left(40)));
    qint64 first = 0;
    qint64 second = 0;
    if (listing && !ids.isEmpty())
        return Refuse(QStringLiteral("лишний параметр «%1»").arg(ids.front().left(40)));
    // show takes exactly one number. diff takes one or two, and with one, second stays 0.
    if (action == QStringLiteral("show") && (ids.size() != 1 || !Id(ids[0], &first)))
        return Refuse(QStringLiteral("show: укажите номер сеанса"));
    if (action == QStringLiteral("diff") &&
        (ids.isEmpty() || ids.size() > 2 || !Id(ids[0], &first) || (ids.size() == 2 && !Id(ids[1], &second))))
        return Refuse(QStringLiteral("diff: укажите номер сеанса и, если нужно, второй"));

    // Without --register: the register the program's settings name.
    const RegisterUriResult config =
        place.isEmpty() ? RegisterConfigOf(LoadRegisterSettings()) : RegisterConfigFromArgument(place);
    // A bad --register place or unusable program settings is a refusal with status 2.
    if (!config.ok)
        return Refuse(config.error);
    RegisterStore store;
    // A store that does not open gives status 1, and its own error text is printed.
    if (!store.Open(config.config)) {
        std::fprintf(stderr, "progrzk-cli register: %s\n", store.Error().toUtf8().constData());
        return 1;
    }
    RegisterOutput output;
    if (action == QStringLiteral("list"))
        output = RegisterListCommand(store, query, json);
    else if (action == QStringLiteral("export"))
        output = RegisterExportCommand(store, query);
    else if (action == QStringLiteral("show"))
        output = RegisterShowCommand(store, first, json);
    else
        output = RegisterDiffCommand(store, first, second, json);
    // fwrite passes the command's bytes through unchanged; any error text follows them on standard
    // error.
    std::fwrite(output.out.constData(), 1, static_cast<std::size_t>(output.out.size()), stdout);
    if (!output.error.isEmpty())
        std::fprintf(stderr, "progrzk-cli register: %s\n", output.error.toUtf8().constData());
    return output.exitCode;
}

}  // namespace rzk::cli
