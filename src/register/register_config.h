#pragma once
// Where the register lives: a SQLite file of the user's own (the default, in
// the program's data folder, made on first use) or a team's PostgreSQL server
// given by a connection URI as PostgreSQL's own tools write it:
//
//   postgresql://user:password@host:5432/db?connect_timeout=5
//   postgresql://user@/db?host=/run/postgresql      (a Unix socket folder)
//
// The URI is parsed here into the QSqlDatabase settings; a URI this reading
// does not take is refused with a Russian sentence, never guessed at.
#include <QString>

namespace rzk {

struct RegisterConfig {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString sqlitePath;  // Sqlite: the file
    // Postgres: host (a name, an address or a socket folder), port (0: the
    // default), user, password, database, and the options for the driver
    // ("connect_timeout=5;sslmode=require").
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
    QString options;

    bool operator==(const RegisterConfig&) const = default;
};

// The default: "register.sqlite" in QStandardPaths::AppDataLocation.
RegisterConfig DefaultRegisterConfig();
RegisterConfig SqliteRegisterConfig(const QString& path);

struct RegisterUriResult {
    bool ok = false;
    RegisterConfig config;
    QString error;  // Russian, when not ok
};
// A "postgresql://" or "postgres://" URI. Percent escapes are decoded; the
// query may set host, port, user, password, dbname, connect_timeout, sslmode
// and application_name. Without connect_timeout, 5 seconds are set, so an
// unreachable server is found out soon.
RegisterUriResult ParseRegisterUri(const QString& uri);

// How the register is named to the engineer: the file, or user@host/db
// (never the password).
QString RegisterPlace(const RegisterConfig& config);

}  // namespace rzk
