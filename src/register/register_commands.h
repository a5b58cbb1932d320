#pragma once
// The register's commands for the headless program ("register list", "show",
// "diff", "export"): it parses its arguments, opens a RegisterStore and calls
// one of these; each gives the bytes to print and the exit code. A failure
// leaves out empty and error holding one Russian sentence for stderr.
#include <QByteArray>
#include <QString>

#include "register/register_config.h"
#include "register/register_store.h"

namespace rzk {

struct RegisterOutput {
    int exitCode = 0;  // 0 done, 1 failed
    QByteArray out;    // UTF-8 for stdout
    QString error;
};

// The register named on the command line: empty for the default file, a
// "postgresql://" URI, or the path of a SQLite file.
RegisterUriResult RegisterConfigFromArgument(const QString& value);

// The sessions the query finds, newest first (text, or a JSON array).
RegisterOutput RegisterListCommand(RegisterStore& store, const RegisterQuery& query, bool json);
// One session in full.
RegisterOutput RegisterShowCommand(RegisterStore& store, qint64 id, bool json);
// The settings of two sessions field by field; second 0: the same device's
// session before first.
RegisterOutput RegisterDiffCommand(RegisterStore& store, qint64 first, qint64 second, bool json);
// The sessions the query finds as CSV.
RegisterOutput RegisterExportCommand(RegisterStore& store, const RegisterQuery& query);

}  // namespace rzk
