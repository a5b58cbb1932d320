// Each port's session of a read, compare or apply run recorded in the device
// register by itself: with the site given and remembered for the device's
// numbers, the remembered site taken on the next run, the engineer from the
// program's settings file (the window's), nothing with --no-register; a
// register that cannot be reached changes no job's outcome, is said on
// standard error, and the entry waits in the queue file.
#include <QDirIterator>

#include "cli/cli_fixture.h"
#include "register/register_settings.h"
#include "rzk-sim/device.h"

namespace rzk {
namespace {

class RunRegisterTest : public CliTest {
protected:
    // The register's sessions, newest first.
    QJsonArray Listed(const QStringList& where)
    {
        const CliRun run =
            Cli(QStringList{QStringLiteral("register"), QStringLiteral("list"), QStringLiteral("--json")} + where);
        EXPECT_EQ(run.exit, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).array();
    }

    static QString Uuid(const CliRun& run)
    {
        const QJsonObject port = run.json[QStringLiteral("ports")].toArray()[0].toObject();
        return port[QStringLiteral("register")][QStringLiteral("uuid")].toString();
    }
};

TEST_F(RunRegisterTest, SessionsRecordedWithTheSiteGivenThenRemembered)
{
    StartDevices(1);
    RegisterSettings settings;
    settings.engineer = QStringLiteral("Петров П. П.");
    ASSERT_TRUE(SaveRegisterSettings(settings, ProgramSettings()));
    const QString file = ReadReference(0);
    const QString journal = Path(QStringLiteral("journal.sqlite"));
    const QStringList there{QStringLiteral("--register"), journal};

    const CliRun first =
        Cli(QStringList{QStringLiteral("apply"), QStringLiteral("--port"), Port(0), QStringLiteral("--groups"),
                        QStringLiteral("mode,phones"), QStringLiteral("--site"), QStringLiteral("  Насосная\t3 "),
                        QStringLiteral("--json"), file} +
            there);
    ASSERT_EQ(first.exit, 0) << first.out.toStdString() << first.err.toStdString();
    const QJsonArray one = Listed(there);
    ASSERT_EQ(one.size(), 1);
    const QJsonObject entry = one[0].toObject();
    EXPECT_EQ(entry[QStringLiteral("uuid")].toString(), Uuid(first));
    EXPECT_EQ(entry[QStringLiteral("site")].toString(), QStringLiteral("Насосная 3"));
    EXPECT_EQ(entry[QStringLiteral("engineer")].toString(), QStringLiteral("Петров П. П."));
    EXPECT_EQ(entry[QStringLiteral("version")].toString(), QString::fromLatin1(sim::Device::kVersion));
    EXPECT_EQ(entry[QStringLiteral("port")].toString(), Port(0));
    EXPECT_GT(entry[QStringLiteral("writes")].toInt(), 0);
    EXPECT_EQ(entry[QStringLiteral("refused")].toInt(), 0);

    // The next visit to the same device without --site: the site remembered
    // for its numbers. With --no-register: nothing.
    const CliRun second = Cli(QStringList{QStringLiteral("compare"), QStringLiteral("--port"), Port(0), file} + there);
    EXPECT_EQ(second.exit, 0) << second.err.toStdString();
    const CliRun none =
        Cli({QStringLiteral("compare"), QStringLiteral("--port"), Port(0), QStringLiteral("--no-register"), file});
    EXPECT_EQ(none.exit, 0) << none.err.toStdString();
    const QJsonArray two = Listed(there);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0][QStringLiteral("site")].toString(), QStringLiteral("Насосная 3"));
    EXPECT_EQ(two[0][QStringLiteral("writes")].toInt(), 0);

    // Without --register: the register the settings name, by default the
    // user's own file in the program's data folder, where the window keeps
    // it. The reference's read went there.
    const QStringList own{QStringLiteral("--register"),
                          QDir(ProgramData()).filePath(QStringLiteral("register.sqlite"))};
    ASSERT_EQ(Listed(own).size(), 1);
    EXPECT_EQ(Listed(own)[0][QStringLiteral("site")].toString(), QString());
    EXPECT_EQ(Cli({QStringLiteral("compare"), QStringLiteral("--port"), Port(0), file}).exit, 0);
    const QJsonArray mine = Listed({});
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0][QStringLiteral("site")].toString(), QStringLiteral("Насосная 3"));
}

TEST_F(RunRegisterTest, UnreachableRegisterLeavesTheJobAloneAndTheEntryQueued)
{
    StartDevices(1);
    const QString file = ReadReference(0);
    // A socket folder where no server listens.
    QDir().mkpath(Path(QStringLiteral("socket")));
    const QString uri = QStringLiteral("postgresql://rzk@/rzk?host=") + Path(QStringLiteral("socket"));
    const CliRun run = Cli({QStringLiteral("compare"), QStringLiteral("--port"), Port(0), QStringLiteral("--register"),
                            uri, QStringLiteral("--json"), file});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.json[QStringLiteral("exit")].toInt(), 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("недоступен"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("ждёт отправки 1 запись"))) << run.err.toStdString();
    const QString uuid = Uuid(run);
    ASSERT_FALSE(uuid.isEmpty()) << run.out.toStdString();
    QByteArray queued;
    for (QDirIterator it(ProgramData(), {QStringLiteral("register-queue*.jsonl")}, QDir::Files); it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        queued += f.readAll();
    }
    EXPECT_TRUE(queued.contains(uuid.toUtf8())) << queued.toStdString();
}

}  // namespace
}  // namespace rzk
