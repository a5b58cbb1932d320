#pragma once
// The command line of progrzk-cli: the command, the ports, the file and the
// options, checked before any port is opened. Everything wrong in it is an
// input error (exit status 2) with one Russian sentence.
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "protocol/settings_file.h"

namespace rzk::cli {

enum class Command { Ports, Read, Compare, Apply, Help };

// One --set: the field of a group and its new value, already in wire bytes
// and checked against the field rules.
struct FieldOverride {
    SettingsGroupId group = SettingsGroupId::Mode;
    std::string field;
    std::string value;  // Windows-1251
    QString shown;      // as typed, for messages
};

struct CliArgs {
    Command command = Command::Help;
    QStringList ports;  // in order, each once
    QString out;        // read: the file; empty: standard output
    QString file;       // compare, apply: the settings file
    bool json = false;
    QString recordDir;  // empty: no record
    // The device register: each port's session is recorded in the register
    // the program's settings name, or the one --register names, unless
    // --no-register.
    bool noRegister = false;
    std::optional<QString> registerPlace;  // --register: a SQLite file or a postgresql:// URI
    std::optional<QString> site;           // --site: the site of the entries (empty: none)
    // apply: the groups asked for (empty: every group the file holds as read)
    std::vector<SettingsGroupId> groups;
    std::vector<FieldOverride> overrides;
};

// The parsed command line, or the error (one Russian sentence).
struct ParsedArgs {
    std::optional<CliArgs> args;
    QString error;
};
ParsedArgs ParseArgs(const QStringList& arguments);

// The help text (--help).
QString HelpText();

// "mode, phones, device_table, ..." for messages.
QString GroupList();

// Checks the --set overrides against the file and puts them in: the group
// must be read in the file. Empty on success, otherwise the error.
QString ApplyOverrides(SettingsSnapshot& snapshot, const std::vector<FieldOverride>& overrides);

}  // namespace rzk::cli
