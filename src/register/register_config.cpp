#include "register/register_config.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

namespace rzk {

namespace {

RegisterUriResult Refuse(const QString& why)
{
    RegisterUriResult result;
    result.error = QStringLiteral("Адрес журнала не принят: %1").arg(why);
    return result;
}

// Percent escapes decoded; nothing for a broken escape or bytes that are not UTF-8.
std::optional<QString> Decode(const QString& text)
{
    QByteArray bytes;
    const QByteArray raw = text.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            bytes.append(raw[i]);
            continue;
        }
        if (i + 2 >= raw.size())
            return std::nullopt;
        bool ok = false;
        const int value = raw.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        bytes.append(static_cast<char>(value));
        i += 2;
    }
    if (bytes.contains('\0'))
        return std::nullopt;
    const QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() != bytes)
        return std::nullopt;
    return decoded;
}

bool SafeOptionValue(const QString& value)
{
    if (value.isEmpty() || value.size() > 64)
        return false;
    for (const QChar c : value)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.'))
            return false;
    return true;
}

bool TakePort(const QString& text, int* port)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return false;
    *port = value;
    return true;
}

}  // namespace

RegisterConfig SqliteRegisterConfig(const QString& path)
{
    RegisterConfig config;
    config.kind = RegisterConfig::Kind::Sqlite;
    config.sqlitePath = path;
    return config;
}

RegisterConfig DefaultRegisterConfig()
{
    return SqliteRegisterConfig(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                    .filePath(QStringLiteral("register.sqlite")));
}

RegisterUriResult ParseRegisterUri(const QString& uri)
{
    if (uri.size() > 4096)
        return Refuse(QStringLiteral("адрес слишком длинный."));
    QString rest;
    for (const char* scheme : {"postgresql://", "postgres://"})
        if (uri.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            rest = uri.mid(qstrlen(scheme));
    if (rest.isNull())
        return Refuse(QStringLiteral("ожидается адрес вида postgresql://пользователь@сервер/база."));
    for (const QChar c : rest)
        if (c.unicode() < 0x20 || c.isSpace())
            return Refuse(QStringLiteral("в адресе есть пробел или управляющий символ."));
    if (rest.contains(QLatin1Char('#')))
        return Refuse(QStringLiteral("в адресе есть «#»."));

    RegisterConfig config;
    config.kind = RegisterConfig::Kind::Postgres;
    QString query;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest.truncate(question);
    }
    QString path;
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        path = rest.mid(slash + 1);
        rest.truncate(slash);
    }
    // rest: [user[:password]@]hostport
    QString hostport = rest;
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userinfo = rest.left(at);
        hostport = rest.mid(at + 1);
        const qsizetype colon = userinfo.indexOf(QLatin1Char(':'));
        const auto user = Decode(colon >= 0 ? userinfo.left(colon) : userinfo);
        const auto password = Decode(colon >= 0 ? userinfo.mid(colon + 1) : QString());
        if (!user || !password)
            return Refuse(QStringLiteral("неверная %-последовательность в имени пользователя или пароле."));
        config.user = *user;
        config.password = *password;
    }
    if (hostport.contains(QLatin1Char(',')))
        return Refuse(QStringLiteral("несколько серверов в одном адресе не поддерживаются."));
    QString host = hostport;
    QString portText;
    if (hostport.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostport.indexOf(QLatin1Char(']'));
        if (close < 0)
            return Refuse(QStringLiteral("адрес IPv6 не закрыт «]»."));
        host = hostport.mid(1, close - 1);
        const QString after = hostport.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return Refuse(QStringLiteral("после адреса IPv6 ожидается «:порт»."));
            portText = after.mid(1);
        }
    } else {
        const qsizetype colon = hostport.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            host = hostport.left(colon);
            portText = hostport.mid(colon + 1);
        }
    }
    const auto decodedHost = Decode(host);
    if (!decodedHost)
        return Refuse(QStringLiteral("неверная %-последовательность в имени сервера."));
    config.host = *decodedHost;
    if (!portText.isEmpty() && !TakePort(portText, &config.port))
        return Refuse(QStringLiteral("порт «%1» — не число от 1 до 65535.").arg(portText));
    const auto database = Decode(path);
    if (!database || database->contains(QLatin1Char('/')))
        return Refuse(QStringLiteral("неверное имя базы данных."));
    config.database = *database;

    QStringList options;
    bool timeout = false;
    if (!query.isEmpty()) {
        for (const QString& pair : query.split(QLatin1Char('&'))) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return Refuse(QStringLiteral("параметр «%1» без значения.").arg(pair.left(64)));
            const QString key = pair.left(eq);
            const auto value = Decode(pair.mid(eq + 1));
            if (!value)
                return Refuse(QStringLiteral("неверная %-последовательность в параметре «%1».").arg(key.left(64)));
            if (key == QLatin1String("host")) {
                if (value->contains(QLatin1Char(',')))
                    return Refuse(QStringLiteral("несколько серверов в одном адресе не поддерживаются."));
                config.host = *value;
            } else if (key == QLatin1String("port")) {
                if (!TakePort(*value, &config.port))
                    return Refuse(QStringLiteral("порт «%1» — не число от 1 до 65535.").arg(value->left(64)));
            } else if (key == QLatin1String("user")) {
                config.user = *value;
            } else if (key == QLatin1String("password")) {
                config.password = *value;
            } else if (key == QLatin1String("dbname")) {
                config.database = *value;
            } else if (key == QLatin1String("connect_timeout") || key == QLatin1String("sslmode") ||
                       key == QLatin1String("application_name")) {
                if (!SafeOptionValue(*value))
                    return Refuse(QStringLiteral("недопустимое значение параметра «%1».").arg(key));
                options << key + QLatin1Char('=') + *value;
                timeout = timeout || key == QLatin1String("connect_timeout");
            } else {
                return Refuse(QStringLiteral("неизвестный параметр «%1».").arg(key.left(64)));
            }
        }
    }
    if (!timeout)
        options << QStringLiteral("connect_timeout=5");
    config.options = options.join(QLatin1Char(';'));
    RegisterUriResult result;
    result.ok = true;
    result.config = config;
    return result;
}

QString RegisterPlace(const RegisterConfig& config)
{
    if (config.kind == RegisterConfig::Kind::Sqlite)
        return config.sqlitePath;
    QString place = config.user.isEmpty() ? QString() : config.user + QLatin1Char('@');
    place += config.host.isEmpty() ? QStringLiteral("localhost") : config.host;
    if (config.port > 0)
        place += QLatin1Char(':') + QString::number(config.port);
    return place + QLatin1Char('/') + config.database;
}

}  // namespace rzk
