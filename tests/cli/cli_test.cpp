// progrzk-cli run as a process against simulated devices, each on its own
// pseudo-terminal: a reference device read to a file, the file applied to a
// second device with a --set for its own numbers and compared equal; what a
// device refuses, leaves unanswered or loses mid-write reported per group as
// such, with one port failing among four; input errors refused before any
// port is touched; Ctrl+C leaving nothing half-written reported as written.
#include <QTest>
#include <QThread>

#include <csignal>

#include "cli/cli_fixture.h"

namespace rzk {
namespace {

TEST_F(CliTest, ReferenceReadAppliedWithOwnNumberComparesEqual)
{
    StartDevices(2);
    Device(0).Update([](sim::DeviceState& s) {
        s.mode = '1';
        s.transferModes = "1011";
    });
    const QString file = ReadReference(0);
    const QStringList compare{QStringLiteral("compare"), QStringLiteral("--port"), Port(1), file};
    const CliRun before = Cli(compare);
    EXPECT_EQ(before.exit, 1) << before.out.toStdString();
    EXPECT_TRUE(before.out.contains(QStringLiteral("«Режим работы» mode: в файле «1», в РЗК «0»")))
        << before.out.toStdString();

    const CliRun apply = Cli({QStringLiteral("apply"), QStringLiteral("--port"), Port(1), QStringLiteral("--set"),
                              QStringLiteral("phones.3=89990001122"), QStringLiteral("--record"), dir_.path(),
                              QStringLiteral("--json"), file});
    ASSERT_EQ(apply.exit, 0) << apply.out.toStdString() << apply.err.toStdString();
    const QJsonObject port = apply.json[QStringLiteral("ports")].toArray()[0].toObject();
    for (const auto& [group, result] : Results(port).asKeyValueRange())
        EXPECT_EQ(result, QStringLiteral("written")) << group.toStdString();
    EXPECT_EQ(Results(port).size(), 11);
    EXPECT_EQ(Device(1).State().mode, '1');
    EXPECT_EQ(Device(1).State().transferModes, "1011");
    EXPECT_EQ(Device(1).State().phones[2], "89990001122");
    EXPECT_NE(Device(0).State().phones[2], "89990001122");
    // The commissioning record names the write of the station's number.
    const QString record = port[QStringLiteral("record")].toString();
    EXPECT_TRUE(record.startsWith(dir_.path())) << record.toStdString();
    QFile page(record);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("89990001122"));

    // The station differs from the reference in its own number only.
    EXPECT_EQ(Cli(compare).exit, 1);
    const CliRun after = Cli({QStringLiteral("compare"), QStringLiteral("--port"), Port(0), QStringLiteral("--port"),
                              Port(1), QStringLiteral("--json"), file});
    const QJsonArray ports = after.json[QStringLiteral("ports")].toArray();
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[0][QStringLiteral("exit")].toInt(), 0);
    QMap<QString, QString> expected;
    for (const auto& [group, result] : Results(ports[1].toObject()).asKeyValueRange())
        if (result != QStringLiteral("equal"))
            expected[group] = result;
    EXPECT_EQ(expected, (QMap<QString, QString>{{QStringLiteral("phones"), QStringLiteral("differs")}}));
}

// Refused, unanswered and refused-by-the-rules groups, and a port that does
// not exist, in one run on four ports: each port gets its own verdict.
TEST_F(CliTest, EachPortAndGroupReportedAsItWent)
{
    StartDevices(3);
    QString file = ReadReference(0);
    {
        // A transfer-modes value its window could never send.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        ASSERT_TRUE(text.contains("modes=0100"));
        text.replace("modes=0100", "modes=01x0");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    Device(1).SetRefuseWrites(true);
    Device(2).Update([](sim::DeviceState& s) { s.unanswered = {"!RZSR"}; });  // the mode's write
    const QString missing = Path(QStringLiteral("ttyNONE"));
    const CliRun run =
        Cli({QStringLiteral("apply"), QStringLiteral("--port"), Port(0), QStringLiteral("--port"), Port(1),
             QStringLiteral("--port"), Port(2), QStringLiteral("--port"), missing, QStringLiteral("--groups"),
             QStringLiteral("mode,transfer_modes,phones"), QStringLiteral("--json"), file});
    EXPECT_EQ(run.exit, 2) << run.out.toStdString();
    const QJsonArray ports = run.json[QStringLiteral("ports")].toArray();
    ASSERT_EQ(ports.size(), 4) << run.out.toStdString();
    const QString w = QStringLiteral("written");
    const QString nw = QStringLiteral("not-writable");
    const struct {
        int exit;
        QMap<QString, QString> groups;
    } expected[] = {
        {1, {{"mode", w}, {"transfer_modes", nw}, {"phones", w}}},
        {1, {{"mode", "refused"}, {"transfer_modes", nw}, {"phones", "refused"}}},
        {1, {{"mode", "no-answer"}, {"transfer_modes", nw}, {"phones", w}}},
        {2, {}},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ports[i][QStringLiteral("exit")].toInt(), expected[i].exit) << i;
        EXPECT_EQ(Results(ports[i].toObject()), expected[i].groups) << i;
    }
    EXPECT_TRUE(ports[3][QStringLiteral("error")].toString().startsWith(QStringLiteral("Порт не открыт")));
    // The group the rules refuse never left for any device.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(Sent(Device(i), "!RZCR")) << i;
}

TEST_F(CliTest, CablePulledMidWriteIsNotReportedWritten)
{
    StartDevices(2);
    const QString file = ReadReference(1);
    Device(0).VanishOn("!RZCF<water>", 0);  // the device takes the block, then goes
    const CliRun run =
        Cli({QStringLiteral("apply"), QStringLiteral("--port"), Port(0), QStringLiteral("--json"), file});
    EXPECT_EQ(run.exit, 1);
    const QJsonObject port = run.json[QStringLiteral("ports")].toArray()[0].toObject();
    const auto results = Results(port);
    EXPECT_EQ(results[QStringLiteral("transfer_modes")], QStringLiteral("written"));
    EXPECT_EQ(results[QStringLiteral("water")], QStringLiteral("no-answer"));
    EXPECT_EQ(results[QStringLiteral("brn")], QStringLiteral("cancelled"));
    EXPECT_EQ(port[QStringLiteral("stopReason")].toString(), QStringLiteral("связь с портом потеряна"));
}

TEST_F(CliTest, InputErrorsTouchNoDevice)
{
    StartDevices(1);
    const QString file = ReadReference(0);
    const std::uint64_t before = Device(0).CommandsReceived();
    const QString bad = Path(QStringLiteral("bad.rzk"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("progrzk-settings 1\n[mode] read\nmode=0\n");  // cut short
    }
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--set", "mode.mode=7", file}, "ожидается"},
        {{"--set", "mode.speed=1", file}, "нет поля «speed»"},
        {{"--set", "pump.mode=1", file}, "Неизвестная группа «pump»"},
        {{"--groups", "mode,pump", file}, "Неизвестная группа «pump»"},
        {{bad}, "не прочитан"},
        {{Path("none.rzk")}, "файл не найден"},
        {{dir_.path()}, "это папка"},
        {{"--register", "postgresql://[broken", file}, "Адрес журнала не принят"},
        {{"--no-register", "--site", "Насосная", file}, "--no-register не сочетается с --site"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(QStringList{QStringLiteral("apply"), QStringLiteral("--port"), Port(0)} + c.args);
        EXPECT_EQ(run.exit, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }
    EXPECT_EQ(Device(0).CommandsReceived(), before);
}

TEST_F(CliTest, InterruptFinishesTheGroupInFlightAndClosesThePort)
{
    StartDevices(1, 9600);
    const QString file = ReadReference(0);
    QProcess process;
    StartCli(process, {QStringLiteral("apply"), QStringLiteral("--port"), Port(0), QStringLiteral("--json"), file});
    // Interrupted inside the telephone numbers' writes.
    ASSERT_TRUE(Device(0).WaitForCommands(1, std::chrono::seconds(20)));
    for (int i = 0; i < 400 && !Sent(Device(0), "!RZSF"); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(Sent(Device(0), "!RZSF"));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    const CliRun run = Finish(process);
    EXPECT_EQ(run.exit, 1);
    const QJsonObject port = run.json[QStringLiteral("ports")].toArray()[0].toObject();
    EXPECT_TRUE(port[QStringLiteral("interrupted")].toBool());
    const auto results = Results(port);
    EXPECT_EQ(results[QStringLiteral("mode")], QStringLiteral("written"));
    // The numbers stopped part-way: read back, never reported written.
    EXPECT_EQ(results[QStringLiteral("phones")], QStringLiteral("read-back-failed"));
    EXPECT_EQ(results[QStringLiteral("device_table")], QStringLiteral("cancelled"));
    EXPECT_FALSE(Sent(Device(0), "!RZSC"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Device(0).Connected(); }, 5000));
}

}  // namespace
}  // namespace rzk
