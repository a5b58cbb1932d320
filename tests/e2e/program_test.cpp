// The program's start and its main-window exchanges against the simulated
// device: the handshake and the initial reads, broken replies, the number and
// table writes, a settings block, and "Пуск" again on an open port.
#include "e2e/program_fixture.h"

#include "protocol/tagged_block.h"

namespace rzk::e2e {
namespace {

TEST_F(ProgramTest, StartHandshakeAndInitialReadsFillTheMainWindow)
{
    EXPECT_EQ(StatusText(), QStringLiteral("  Порт закрыт"));
    EXPECT_EQ(LampColor(), kRed);

    Connect();

    // One request per reply, in order, each framed; then the sensor unit is
    // asked for its channel 1 because the decimal-point position was unknown.
    const std::vector<std::string> expected = {"DEDAV", "!RZSV", "!RZSr", "!RZSf", "!RZSc", "!#MRN000u146\r"};
    EXPECT_EQ(CommandTexts(), expected) << Commands();
    EXPECT_EQ(sim_->CommandLog().front(), "DEDAV64\n");

    EXPECT_EQ(LampColor(), kLampGreen);
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("  Порт открыт.  ") + QString::fromStdString(sim_->SlavePath())))
        << StatusText().toStdString();

    const auto log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].text, QStringLiteral("Установлено соединение с РЗК"));
    EXPECT_EQ(log[0].color.rgb(), kBlue);
    EXPECT_EQ(log[1].text, QStringLiteral("Версия"));
    EXPECT_EQ(log[1].color.rgb(), kBlue);
    EXPECT_EQ(log[2].text, QStringLiteral("RZK65 v3.05 MERAN"));  // without the NUL the device appends
    EXPECT_EQ(log[2].color.rgb(), kBlue);

    const sim::DeviceState state = sim_->State();
    EXPECT_EQ(Find<QComboBox>("sComboBox2")->currentIndex(), state.mode - '0');
    // The device's table: "Кордак 3М" 012 and "МЕРАН" 000, both at 9600.
    EXPECT_EQ(Cell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Кордак 3М"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("9600"));
    EXPECT_EQ(Cell(1, 3), QStringLiteral("012"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("МЕРАН"));
    EXPECT_EQ(Cell(2, 3), QStringLiteral("000"));
    EXPECT_TRUE(Cell(3, 0).isEmpty());
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(ProgramTest, BrokenRepliesAreReportedAsChecksumMismatch)
{
    Connect();
    const QString mismatch = QStringLiteral("Несовпадение контрольной суммы");
    auto mismatches = [&] {
        int n = 0;
        for (const auto& e : Log())
            n += e.text == mismatch && e.color.rgb() == kRed;
        return n;
    };

    // A reply cut in bursts 250 ms apart: the first part is handled alone and
    // fails its checksum; the rest has no "$" and is dropped by the next
    // collection. The read chain stops there.
    sim_->SetSplit(8, 250);
    Click("sButton2");  // "Прочитать данные"
    EXPECT_TRUE(QTest::qWaitFor([&] { return mismatches() == 1; }, 5000));
    QTest::qWait(600);  // the remaining bursts arrive and are dropped
    sim_->SetSplit(0, 0);

    // A corrupted checksum: one red line ("Прочитать данные" empties the log
    // first), and nothing is sent after the bad reply.
    sim_->CorruptNext();
    const auto sent = sim_->CommandLog().size();
    Click("sButton2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return mismatches() == 1; }, 5000));
    QTest::qWait(400);
    EXPECT_EQ(sim_->CommandLog().size(), sent + 1) << Commands();  // only "!RZSV"

    // The next reply is whole again and the chain runs to its end.
    Click("sButton2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return LastDeviceRow() == 2; }, 5000));
    EXPECT_EQ(mismatches(), 0);  // "Прочитать данные" empties the log
}

TEST_F(ProgramTest, NumbersWrittenThroughTheChainComeBack)
{
    Connect();
    Edit("sMaskEdit3")->SetText(QStringLiteral("9123456789"));
    Edit("sMaskEdit4")->SetText(QStringLiteral("9030001122"));
    Edit("sMaskEdit5")->SetText(QStringLiteral("4951234567"));
    Edit("sMaskEdit6")->SetText(QString());
    Edit("sMaskEdit7")->SetText(QStringLiteral("8005553535"));
    Box("sCheckBox1")->setChecked(true);
    Box("sCheckBox2")->setChecked(false);
    Box("sCheckBox3")->setChecked(false);
    Box("sCheckBox4")->setChecked(true);

    Click("sButton6");
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Номера телефонов установлены"), kGreen));
    // The chain ends with the read-back and the table; the sensor unit's
    // channel was read at the connection and is not asked for again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!RZSc") == 2; }, 5000)) << Commands();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(CommandCount("!#MRN000u1"), 1) << Commands();

    const sim::DeviceState state = sim_->State();
    EXPECT_EQ(state.phones[0], "8912345678910");
    EXPECT_EQ(state.phones[1], "8903000112201");
    EXPECT_EQ(state.phones[2], "84951234567");
    EXPECT_EQ(state.phones[3], "00000000000");  // an empty edit is the empty slot
    EXPECT_EQ(state.phones[4], "88005553535");

    // Read back: spoil the edits first so the values can only come from the
    // device. "Прочитать данные" empties everything and reads it all again.
    Edit("sMaskEdit3")->SetText(QString());
    Edit("sMaskEdit5")->SetText(QStringLiteral("1111111111"));
    Box("sCheckBox1")->setChecked(false);
    Box("sCheckBox4")->setChecked(false);
    Click("sButton2");
    ASSERT_TRUE(WaitUntilIdle()) << Commands();
    EXPECT_EQ(Edit("sMaskEdit3")->Text(), QStringLiteral("9123456789"));
    EXPECT_EQ(Edit("sMaskEdit4")->Text(), QStringLiteral("9030001122"));
    EXPECT_EQ(Edit("sMaskEdit6")->Text(), QString());
    EXPECT_EQ(Edit("sMaskEdit5")->Text(), QStringLiteral("4951234567"));
    EXPECT_EQ(Edit("sMaskEdit7")->Text(), QStringLiteral("8005553535"));
    EXPECT_TRUE(Box("sCheckBox1")->isChecked());
    EXPECT_FALSE(Box("sCheckBox2")->isChecked());
    EXPECT_TRUE(Box("sCheckBox4")->isChecked());
}

TEST_F(ProgramTest, DeviceTableWrittenFromTheEditorComesBack)
{
    Open();  // no initial reads: the grid starts empty
    AddDevice(0, 2, QStringLiteral("012"));
    AddDevice(5, 0, QStringLiteral("200"));
    ASSERT_EQ(LastDeviceRow(), 2);

    Click("sButton7");  // "Установить"
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Конфигурация установлена"), kGreen));
    EXPECT_EQ(CommandTexts().back(), "!RZSC020012252000");
    EXPECT_EQ(sim_->State().table, "0012252000");

    // "Прочитать данные" empties the grid and reads it back from the device.
    Click("sButton2");
    EXPECT_TRUE(Cell(1, 0).isEmpty());
    ASSERT_TRUE(WaitForCommand("!RZSc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastDeviceRow() == 2; }, 5000));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Кордак 3М"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("9600"));
    EXPECT_EQ(Cell(1, 3), QStringLiteral("012"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("МЕРАН"));
    EXPECT_EQ(Cell(2, 2), QStringLiteral("2400"));
    EXPECT_EQ(Cell(2, 3), QStringLiteral("200"));
}

TEST_F(ProgramTest, SettingsBlockWrittenByTheBuilderComesBackThroughTheParser)
{
    Open();
    std::vector<std::string> frames;
    QObject::connect(&form_->Link(), &RzkLink::ReplyReceived, [&](const std::string& f) { frames.push_back(f); });

    const std::vector<std::pair<std::string, std::string>> fields = {
        {"type", "1"}, {"mode", "0"}, {"levels", "450;120;;12340;"}, {"rzkNumber1", "\xD2\xE5\xF1\xF2"}};
    form_->Shared().activeWindow = kWellWindow;
    form_->Link().SendCommand(BuildBlockWrite("water", fields));
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Уставки для системы управления скважинами установлены"), kBlue));

    form_->Link().SendCommand(BlockReadRequest("water"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() == 2; }, 5000));
    for (const auto& frame : frames)
        for (const auto& [tag, value] : fields)
            EXPECT_EQ(TagValue(frame, tag), value) << tag << " in " << frame;

    // A device that refuses the write: logged in red, nothing parsed.
    sim_->SetRefuseWrites(true);
    form_->Link().SendCommand(BuildBlockWrite("water", fields));
    EXPECT_TRUE(WaitForLogLine(QStringLiteral("Ошибка записи"), kRed));
}

TEST_F(ProgramTest, ThePortCanBeReopenedAndTheDeviceConnectsAgain)
{
    Connect();
    Click("sButton1");  // "Пуск" again: close and reopen
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Connected(); }, 3000));
    const auto handshakes = sim_->Handshakes();
    sim_->SendProbe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Handshakes() > handshakes; }, 5000));
    EXPECT_TRUE(form_->Link().IsOpen());
}

}  // namespace
}  // namespace rzk::e2e
