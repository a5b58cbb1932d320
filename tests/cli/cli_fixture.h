#pragma once
// progrzk-cli run as a process against simulated devices, each on its own
// pseudo-terminal. Every run has a home of its own in the test's temporary
// folder (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME), so the program's settings
// file, its device register and the register's queue are the test's.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "protocol/program_title.h"
#include "rzk-sim/simulator_set.h"

namespace rzk {

struct CliRun {
    int exit = -1;
    QString out;
    QString err;
    QJsonObject json;  // when --json
};

class CliTest : public ::testing::Test {
protected:
    void StartDevices(std::size_t count, int paceBaud = 0)
    {
        sim::Options options;
        options.probeIntervalMs = 300;  // longer than the link's quiet interval
        options.paceBaud = paceBaud;
        options.notice = [](const std::string&) {};
        sims_ = std::make_unique<sim::SimulatorSet>(count, options);
        sims_->Start();
    }

    sim::Simulator& Device(std::size_t i) { return (*sims_)[i]; }
    QString Port(std::size_t i) const { return QString::fromStdString((*sims_)[i].SlavePath()); }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // The program's own folders in the test's home, as the window would have them too.
    QString DataHome() const { return Path(QStringLiteral("data")); }
    QString ConfigHome() const { return Path(QStringLiteral("config")); }
    QString ProgramData() const { return QDir(DataHome()).filePath(QString::fromUtf8(kProgramName)); }
    QString ProgramSettings() const
    {
        const QString name = QString::fromUtf8(kProgramName);
        return QDir(QDir(ConfigHome()).filePath(name)).filePath(name + QStringLiteral(".conf"));
    }

    void StartCli(QProcess& process, const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), DataHome());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(RZK_CLI_PATH), args);
        ASSERT_TRUE(process.waitForStarted());
    }

    static CliRun Finish(QProcess& process)
    {
        CliRun run;
        EXPECT_TRUE(process.waitForFinished(120000));
        run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        run.json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        return run;
    }

    CliRun Cli(const QStringList& args) const
    {
        QProcess process;
        StartCli(process, args);
        return Finish(process);
    }

    // The result word of each group of a port's JSON, by section name.
    static QMap<QString, QString> Results(const QJsonObject& port)
    {
        QMap<QString, QString> out;
        for (const auto& g : port[QStringLiteral("groups")].toArray())
            out[g[QStringLiteral("group")].toString()] = g[QStringLiteral("result")].toString();
        return out;
    }

    static bool Sent(const sim::Simulator& device, const std::string& prefix)
    {
        for (const auto& line : device.CommandLog())
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    QString ReadReference(std::size_t device)
    {
        const QString file = Path(QStringLiteral("reference.rzk"));
        const CliRun reading =
            Cli({QStringLiteral("read"), QStringLiteral("--port"), Port(device), QStringLiteral("--out"), file});
        EXPECT_EQ(reading.exit, 0) << reading.err.toStdString();
        return file;
    }

    QTemporaryDir dir_;
    std::unique_ptr<sim::SimulatorSet> sims_;
};

}  // namespace rzk
