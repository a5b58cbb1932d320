#pragma once
// A PostgreSQL server of the test's own: a cluster made with initdb in a
// temporary folder, listening only on a Unix socket in that folder, stopped
// and removed at the end. PostgreSQL will not run as root: then the cluster
// belongs to "nobody" and its programs run through runuser. Without the
// server's programs, Running() is false and Why() says so (the tests skip).
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

#include "register/register_config.h"

namespace rzk::test {

class PgServer {
public:
    PgServer() : dir_(QStringLiteral("/tmp/rzk-pg-XXXXXX"))
    {
        const QStringList versions =
            QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& v : versions)
            if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v)))
                bin_ = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(v);
        if (bin_.isEmpty()) {
            why_ = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql");
            return;
        }
        if (!dir_.isValid()) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        if (::geteuid() == 0 && !Run(QStringLiteral("/bin/chown"), {QStringLiteral("nobody"), dir_.path()}, false)) {
            why_ = QStringLiteral("cannot give the folder to nobody");
            return;
        }
        if (!Run(bin_ + QStringLiteral("initdb"),
                 {QStringLiteral("-D"), Data(), QStringLiteral("-U"), QStringLiteral("rzk"), QStringLiteral("-A"),
                  QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                  QStringLiteral("--no-sync")})) {
            why_ = QStringLiteral("initdb failed: ") + output_;
            return;
        }
        running_ = Start();
        if (!running_)
            why_ = QStringLiteral("pg_ctl start failed: ") + output_;
    }
    ~PgServer()
    {
        if (running_)
            Stop();
    }

    bool Running() const { return running_; }
    QString Why() const { return why_; }

    bool Start()
    {
        running_ = Run(bin_ + QStringLiteral("pg_ctl"),
                       {QStringLiteral("-D"), Data(), QStringLiteral("-l"), dir_.filePath(QStringLiteral("log")),
                        QStringLiteral("-w"), QStringLiteral("-o"),
                        QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(dir_.path()),
                        QStringLiteral("start")});
        return running_;
    }
    bool Stop()
    {
        const bool ok = Run(bin_ + QStringLiteral("pg_ctl"),
                            {QStringLiteral("-D"), Data(), QStringLiteral("-w"), QStringLiteral("-m"),
                             QStringLiteral("fast"), QStringLiteral("stop")});
        running_ = false;
        return ok;
    }

    // A fresh database for one test.
    RegisterConfig NewDatabase()
    {
        const QString name = QStringLiteral("reg%1").arg(++databases_);
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg-admin"));
            admin.setHostName(dir_.path());
            admin.setUserName(QStringLiteral("rzk"));
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (admin.open())
                QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("pg-admin"));
        RegisterConfig config;
        config.kind = RegisterConfig::Kind::Postgres;
        config.host = dir_.path();
        config.user = QStringLiteral("rzk");
        config.database = name;
        config.options = QStringLiteral("connect_timeout=2");
        return config;
    }

private:
    QString Data() const { return dir_.filePath(QStringLiteral("data")); }

    bool Run(const QString& program, const QStringList& args, bool asServerUser = true)
    {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (asServerUser && ::geteuid() == 0)
            process.start(QStringLiteral("/sbin/runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} +
                              args);
        else
            process.start(program, args);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
        }
        output_ = QString::fromLocal8Bit(process.readAll()).right(2000);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QTemporaryDir dir_;
    QString bin_;
    QString why_;
    QString output_;
    bool running_ = false;
    int databases_ = 0;
};

}  // namespace rzk::test
