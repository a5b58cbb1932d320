// progrzk-cli register: the register's sessions listed, shown, compared and
// exported for scripts, as a process; a command line it does not take is
// refused with status 2 and a register that cannot be opened with status 1.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "register/register_fixture.h"

namespace rzk::test {
namespace {

// Exit stays -1 when the process does not finish in time or does not exit normally, so a timeout
// or crash never matches an expected status; stdout stays as bytes for JSON parsing and line
// counts.
struct CliOutput {
    int exit = -1;
    QByteArray out;
    QString err;
};

// Runs the built command-line program with "register" put before the given arguments and waits up
// to 60 seconds; on timeout the run comes back with exit -1 and empty output.
CliOutput Cli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(RZK_CLI_PATH), QStringList{QStringLiteral("register")} + args);
    CliOutput run;
    if (!process.waitForFinished(60000))
        return run;
    run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(RegisterCliTest, SessionsAreListedShownComparedAndExported)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("register.sqlite"));
    qint64 older = 0;
    qint64 newer = 0;
    {
        // The store lives only in this block, so it is closed before the separate processes below
        // open the same file.
        RegisterStore store;
        ASSERT_TRUE(store.Open(SqliteRegisterConfig(file)));
        const QStringList phones{QStringLiteral("9161112233")};
        // The first two sessions share site and number and differ in version, time and last
        // argument; the third is on another site and number.
        ASSERT_EQ(store.Add(Session(QStringLiteral("Насосная 1"), phones, QStringLiteral("v3.05"),
                                    QStringLiteral("2026-11-01 10:00:00"), "0")),
                  RegisterStore::Added::Stored);
        ASSERT_EQ(store.Add(Session(QStringLiteral("Насосная 1"), phones, QStringLiteral("v3.06"),
                                    QStringLiteral("2026-12-01 10:00:00"), "1")),
                  RegisterStore::Added::Stored);
        ASSERT_EQ(store.Add(Session(QStringLiteral("Скважина 7"), {QStringLiteral("9164445566")},
                                    QStringLiteral("v3.06"), QStringLiteral("2026-12-02 10:00:00"))),
                  RegisterStore::Added::Stored);
        // The lowercase search term finds both "Насосная 1" sessions; they come newest first, so
        // index 0 is the later of the two.
        const auto rows = store.Search(RegisterQuery{.site = QStringLiteral("насосная")});
        ASSERT_TRUE(rows && rows->size() == 2);
        newer = (*rows)[0].id;
        older = (*rows)[1].id;
    }

    const CliOutput list = Cli({QStringLiteral("list"), QStringLiteral("--site"), QStringLiteral("Насосная"),
                                QStringLiteral("--json"), QStringLiteral("--register"), file});
    ASSERT_EQ(list.exit, 0) << list.err.toStdString();
    const QJsonDocument listed = QJsonDocument::fromJson(list.out);
    ASSERT_TRUE(listed.isArray()) << list.out.toStdString();
    EXPECT_EQ(listed.array().size(), 2);

    // The from-day falls after both sessions of the first site, so only the other site's session
    // is listed.
    const CliOutput since = Cli({QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2026-12-02"),
                                 QStringLiteral("--json"), QStringLiteral("--register"), file});
    ASSERT_EQ(since.exit, 0) << since.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(since.out).array().size(), 1);

    // The newer visit against the one before it on the same device: the mode.
    const CliOutput diff = Cli({QStringLiteral("diff"), QString::number(newer), QStringLiteral("--register"), file});
    ASSERT_EQ(diff.exit, 0) << diff.err.toStdString();
    EXPECT_TRUE(diff.out.contains("mode")) << diff.out.toStdString();
    // The number is the same in both sessions, so a diff that shows only changes must leave it
    // out.
    EXPECT_FALSE(diff.out.contains("9161112233")) << diff.out.toStdString();

    const CliOutput show = Cli({QStringLiteral("show"), QString::number(older), QStringLiteral("--register"), file});
    ASSERT_EQ(show.exit, 0) << show.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(show.out).contains(QStringLiteral("Насосная 1")));

    const CliOutput csv = Cli({QStringLiteral("export"), QStringLiteral("--register"), file});
    ASSERT_EQ(csv.exit, 0) << csv.err.toStdString();
    // Export gets no site filter, so every row is counted by its CRLF ending.
    EXPECT_EQ(csv.out.count("\r\n"), 4);  // the header and three sessions
}

TEST(RegisterCliTest, WrongCommandLinesAndAnUnusableRegisterAreRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("register.sqlite"));
    // Status 2 marks a command line the program refuses to take; status 1 marks a command it took
    // whose register or session it could not use.
    const struct {
        QStringList args;
        int exit;
    } cases[] = {
        {{}, 2},
        {{QStringLiteral("drop")}, 2},
        {{QStringLiteral("show")}, 2},
        {{QStringLiteral("show"), QStringLiteral("x1")}, 2},
        {{QStringLiteral("diff"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, 2},
        {{QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("13.12.2026")}, 2},
        {{QStringLiteral("list"), QStringLiteral("--site")}, 2},
        {{QStringLiteral("list"), QStringLiteral("--register"), QStringLiteral("postgresql://[broken")}, 2},
        {{QStringLiteral("show"), QStringLiteral("5"), QStringLiteral("--register"), file}, 1},  // no such session
    };
    for (const auto& c : cases) {
        QStringList args = c.args;
        // Each non-empty case gets the temporary register, so a refusal comes from the arguments
        // and not from the register. The empty case stays empty to test a call with no command at
        // all.
        if (!args.contains(QStringLiteral("--register")) && !args.isEmpty())
            args << QStringLiteral("--register") << file;
        const CliOutput run = Cli(args);
        EXPECT_EQ(run.exit, c.exit) << args.join(' ').toStdString() << ": " << run.err.toStdString();
        // Every refusal, whatever its status, must say why on standard error.
        EXPECT_FALSE(run.err.isEmpty()) << args.join(' ').toStdString();
    }
    // A file that is no register: said so, and it is left as it was.
    const QString broken = dir.filePath(QStringLiteral("broken.sqlite"));
    QFile junk(broken);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 'x' bytes are not a valid database file, so opening it as a register must fail.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    const CliOutput run = Cli({QStringLiteral("list"), QStringLiteral("--register"), broken});
    EXPECT_EQ(run.exit, 1);
    // Exit 1 alone would not tell an unreadable file from other failures; the message must say the
    // register is damaged.
    EXPECT_TRUE(run.err.contains(QStringLiteral("повреждён"))) << run.err.toStdString();
    QFile after(broken);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Comparing byte for byte shows that the failed open neither set up nor rewrote the file.
    EXPECT_EQ(after.readAll(), QByteArray(4096, 'x'));
}

}  // namespace
}  // namespace rzk::test
