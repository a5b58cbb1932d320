// The whole program against the simulated device on a pseudo-terminal: every
// window created as at start-up, buttons clicked, the device's replies
// travelling through the real port, event thread, quiet timer and dispatch.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/tagged_block.h"
#include "rzk-sim/simulator.h"
#include "serial/bcport.h"
#include "ui/controls/alerts.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/status_lamp.h"
#include "ui/main/main_window.h"
#include "ui/main/rzk_link.h"
#include "ui/main/startup.h"

namespace rzk {
namespace {

struct LogEntry {
    QString text;
    QColor color;
};

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 128, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Options options;
        options.probeIntervalMs = 0;  // the test probes when it wants the handshake
        sim_ = std::make_unique<sim::Simulator>(options);
        sim_->Start();
        form_ = CreateProgramWindows();
        form_->show();
    }

    void TearDown() override
    {
        delete form_;
        sim_->Stop();
    }

    // "Пуск" on the simulated device.
    void Open()
    {
        form_->sComboBox1->setEditText(QString::fromStdString(sim_->SlavePath()));
        QTest::mouseClick(form_->sButton1, Qt::LeftButton);
        ASSERT_TRUE(form_->Link().BComPort1 != nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Connected(); }, 3000));
    }

    // The handshake and the initial reads, up to the sensor unit's answer.
    void Connect()
    {
        Open();
        sim_->SendProbe();
        ASSERT_TRUE(WaitForCommand("!#MRN000u1", 8000)) << Commands();
        QTest::qWait(300);  // the sensor unit's answer arrives and is dispatched
    }

    std::vector<LogEntry> Log() const
    {
        std::vector<LogEntry> out;
        for (QTextBlock b = form_->sRichEdit1->document()->begin(); b.isValid(); b = b.next()) {
            QColor color;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                color = it.fragment().charFormat().foreground().color();
                break;
            }
            if (!b.text().isEmpty())
                out.push_back({b.text(), color});
        }
        return out;
    }

    bool HasLogLine(const QString& text, QRgb color) const
    {
        for (const auto& e : Log())
            if (e.text == text && e.color.rgb() == color)
                return true;
        return false;
    }

    bool WaitForLogLine(const QString& text, QRgb color, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return HasLogLine(text, color); }, ms);
    }

    // True once a command line beginning with prefix has reached the device.
    bool WaitForCommand(const std::string& prefix, int ms = 5000)
    {
        return QTest::qWaitFor(
            [&] {
                for (const auto& line : sim_->CommandLog())
                    if (line.rfind(prefix, 0) == 0)
                        return true;
                return false;
            },
            ms);
    }

    int CommandCount(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& line : sim_->CommandLog())
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    // The command lines without their checksum and LF.
    std::vector<std::string> CommandTexts() const
    {
        std::vector<std::string> out;
        for (const auto& line : sim_->CommandLog())
            out.push_back(line.size() >= 3 ? line.substr(0, line.size() - 3) : line);
        return out;
    }

    std::string Commands() const
    {
        std::string all;
        for (const auto& c : CommandTexts())
            all += "[" + c + "] ";
        return all;
    }

    QString Cell(int row, int col) const
    {
        const auto* item = form_->StringGrid1->item(row, col);
        return item ? item->text() : QString();
    }

    QString StatusText() const
    {
        auto* panel = form_->findChild<QLabel*>(QStringLiteral("sStatusBar1Panel1"));
        return panel ? panel->text() : QString();
    }

    QColor LampColor() const
    {
        auto* lamp = form_->findChild<TStatusLamp*>(QStringLiteral("StatusLamp"));
        return lamp ? lamp->Color() : QColor();
    }

    AlertRecorder alerts_;
    std::unique_ptr<sim::Simulator> sim_;
    TForm1* form_ = nullptr;
};

TEST_F(ProgramTest, StartHandshakeAndInitialReadsFillTheMainWindow)
{
    EXPECT_EQ(StatusText(), QStringLiteral("  Порт закрыт"));
    EXPECT_EQ(LampColor().rgb(), qRgb(255, 0, 0));

    Connect();

    // One request per reply, in order, each framed; then the sensor unit is
    // asked for its channel 1 because the decimal-point position was unknown.
    const std::vector<std::string> expected = {"DEDAV", "!RZSV", "!RZSr", "!RZSf", "!RZSc", "!#MRN000u146\r"};
    EXPECT_EQ(CommandTexts(), expected) << Commands();
    EXPECT_EQ(sim_->CommandLog().front(), "DEDAV64\n");

    EXPECT_EQ(LampColor().rgb(), qRgb(0, 255, 0));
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
    EXPECT_EQ(form_->sComboBox2->currentIndex(), state.mode - '0');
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
    QTest::mouseClick(form_->sButton2, Qt::LeftButton);  // "Прочитать данные"
    EXPECT_TRUE(QTest::qWaitFor([&] { return mismatches() == 1; }, 5000));
    QTest::qWait(600);  // the remaining bursts arrive and are dropped
    sim_->SetSplit(0, 0);

    // A corrupted checksum: one red line ("Прочитать данные" empties the log
    // first), and nothing is sent after the bad reply.
    sim_->CorruptNext();
    const auto sent = sim_->CommandLog().size();
    QTest::mouseClick(form_->sButton2, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mismatches() == 1; }, 5000));
    QTest::qWait(400);
    EXPECT_EQ(sim_->CommandLog().size(), sent + 1) << Commands();  // only "!RZSV"

    // The next reply is whole again and the chain runs to its end.
    QTest::mouseClick(form_->sButton2, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form_->LastDeviceRow() == 2; }, 5000));
    EXPECT_EQ(mismatches(), 0);  // "Прочитать данные" empties the log
}

TEST_F(ProgramTest, NumbersWrittenThroughTheChainComeBack)
{
    Connect();
    form_->sMaskEdit3->SetText(QStringLiteral("9123456789"));
    form_->sMaskEdit4->SetText(QStringLiteral("9030001122"));
    form_->sMaskEdit5->SetText(QStringLiteral("4951234567"));
    form_->sMaskEdit6->SetText(QString());
    form_->sMaskEdit7->SetText(QStringLiteral("8005553535"));
    form_->sCheckBox1->setChecked(true);
    form_->sCheckBox2->setChecked(false);
    form_->sCheckBox3->setChecked(false);
    form_->sCheckBox4->setChecked(true);

    QTest::mouseClick(form_->sButton6, Qt::LeftButton);
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Номера телефонов установлены"), kGreen));
    // The chain ends with the read-back, the table and the sensor unit's channel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!#MRN000u1") == 2; }, 5000)) << Commands();
    QTest::qWait(300);

    const sim::DeviceState state = sim_->State();
    EXPECT_EQ(state.phones[0], "8912345678910");
    EXPECT_EQ(state.phones[1], "8903000112201");
    EXPECT_EQ(state.phones[2], "84951234567");
    EXPECT_EQ(state.phones[3], "00000000000");  // an empty edit is the empty slot
    EXPECT_EQ(state.phones[4], "88005553535");

    // Read back: clear the edits first so the values can only come from the device.
    form_->sMaskEdit3->SetText(QString());
    form_->sMaskEdit5->SetText(QString());
    form_->sCheckBox1->setChecked(false);
    form_->sCheckBox4->setChecked(false);
    form_->Shared().activeWindow = kMainWindow;
    form_->SendCommand("!RZSf");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->sMaskEdit3->Text() == QStringLiteral("9123456789"); }, 5000));
    EXPECT_EQ(form_->sMaskEdit4->Text(), QStringLiteral("9030001122"));
    EXPECT_EQ(form_->sMaskEdit6->Text(), QString());
    EXPECT_EQ(form_->sMaskEdit5->Text(), QStringLiteral("4951234567"));
    EXPECT_EQ(form_->sMaskEdit7->Text(), QStringLiteral("8005553535"));
    EXPECT_TRUE(form_->sCheckBox1->isChecked());
    EXPECT_FALSE(form_->sCheckBox2->isChecked());
    EXPECT_TRUE(form_->sCheckBox4->isChecked());
}

TEST_F(ProgramTest, DeviceTableWrittenFromTheEditorComesBack)
{
    Open();  // no initial reads: the grid starts empty
    auto add = [&](int type, int speed, const QString& number) {
        QTest::mouseClick(form_->sButton10, Qt::LeftButton);  // "Добавить"
        form_->sComboBox3->setCurrentIndex(type);
        form_->sComboBox4->setCurrentIndex(speed);
        form_->sMaskEdit8->SetText(number);
        QTest::mouseClick(form_->sButton11, Qt::LeftButton);  // "OK"
    };
    add(0, 2, QStringLiteral("012"));
    add(5, 0, QStringLiteral("200"));
    ASSERT_EQ(form_->LastDeviceRow(), 2);

    QTest::mouseClick(form_->sButton7, Qt::LeftButton);  // "Установить"
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Конфигурация установлена"), kGreen));
    EXPECT_EQ(CommandTexts().back(), "!RZSC020012252000");
    EXPECT_EQ(sim_->State().table, "0012252000");

    // "Прочитать данные" empties the grid and reads it back from the device.
    QTest::mouseClick(form_->sButton2, Qt::LeftButton);
    EXPECT_TRUE(Cell(1, 0).isEmpty());
    ASSERT_TRUE(WaitForCommand("!RZSc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->LastDeviceRow() == 2; }, 5000));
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
    form_->SendCommand(BuildBlockWrite("water", fields));
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Уставки для системы управления скважинами установлены"), kBlue));

    form_->SendCommand(BlockReadRequest("water"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.size() == 2; }, 5000));
    for (const auto& frame : frames)
        for (const auto& [tag, value] : fields)
            EXPECT_EQ(TagValue(frame, tag), value) << tag << " in " << frame;

    // A device that refuses the write: logged in red, nothing parsed.
    sim_->SetRefuseWrites(true);
    form_->SendCommand(BuildBlockWrite("water", fields));
    EXPECT_TRUE(WaitForLogLine(QStringLiteral("Ошибка записи"), kRed));
}

TEST_F(ProgramTest, ThePortCanBeReopenedAndTheDeviceConnectsAgain)
{
    Connect();
    QTest::mouseClick(form_->sButton1, Qt::LeftButton);  // "Пуск" again: close and reopen
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Connected(); }, 3000));
    const auto handshakes = sim_->Handshakes();
    sim_->SendProbe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Handshakes() > handshakes; }, 5000));
    EXPECT_TRUE(form_->Link().BComPort1->IsOpen());
}

}  // namespace
}  // namespace rzk
