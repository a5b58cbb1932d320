// progrzk-cli: what the settings backup window does, without windows: read
// every settings group of a device into a file, compare a device with a
// file, write a file's groups to a device and read each back; on one port or
// on several at once. Qt Core only.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "cli_args.h"
#include "cli_run.h"
#include "protocol/program_title.h"
#include "register_cli.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The window's name: the same settings file, register and queue files.
    QCoreApplication::setApplicationName(QString::fromUtf8(rzk::kProgramName));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // The device register: its own small command line.
    if (!arguments.isEmpty() && arguments.front() == QStringLiteral("register"))
        return rzk::cli::RunRegister(arguments.mid(1));
    const rzk::cli::ParsedArgs parsed = rzk::cli::ParseArgs(arguments);
    if (!parsed.args) {
        std::fprintf(stderr, "progrzk-cli: %s\n", parsed.error.toUtf8().constData());
        return 2;
    }
    switch (parsed.args->command) {
    case rzk::cli::Command::Help:
        std::fputs(rzk::cli::HelpText().toUtf8().constData(), stdout);
        return 0;
    case rzk::cli::Command::Ports:
        return rzk::cli::RunPorts(*parsed.args);
    default:
        return rzk::cli::RunJobs(*parsed.args);
    }
}
