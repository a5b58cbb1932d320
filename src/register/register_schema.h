#pragma once
// The register's tables, made and brought up to date by the program itself:
// the table register_schema holds the version the tables are at; each
// migration takes them one version further, in order, each in a transaction
// of its own (a register is never left half migrated), while other programs
// opening the same register wait for it. A register of a newer version than
// this program knows is refused, never touched.
#include <QSqlDatabase>
#include <QString>

namespace rzk {

inline constexpr int kRegisterSchemaVersion = 2;

// The version the register's tables are at (0: none yet); -1 and error set
// when it cannot be read.
int RegisterSchemaVersionOf(QSqlDatabase& db, QString* error);

// Creates or migrates the tables up to kRegisterSchemaVersion. "" on
// success, else a Russian sentence (a newer register, a failed migration).
// upTo is for tests: stop at that version.
QString PrepareRegisterSchema(QSqlDatabase& db, int upTo = kRegisterSchemaVersion);

// Transactions the way each database takes them: SQLite takes the write lock
// at the start, so two writers wait for each other instead of failing.
bool BeginWrite(QSqlDatabase& db);
bool IsPostgres(const QSqlDatabase& db);

}  // namespace rzk
