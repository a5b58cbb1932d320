// The device goes away at the worst moments, a hundred times each: in the
// middle of a reply, in the middle of a settings block write, and at every
// step of the six-step telephone number write. Each time the program must
// not crash or spin, must show the port closed, must not report as written
// what the device did not confirm (the user's entries stay, still marked as
// changed), and "Пуск" must connect again once the device is back.
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "e2e/process_watch.h"
#include "e2e/program_fixture.h"
#include "link/wire_text.h"
#include "link_probe.h"
#include "protocol/frame.h"
#include "protocol/ftp_block.h"
#include "protocol/phones.h"
#include "ui/controls/changed_mark.h"
#include "ui/controls/radio_group.h"
#include "ui/settings/ftp/ftp_window.h"

namespace rzk::e2e {
namespace {

constexpr int kRounds = 100;
// How long the idle process is watched after each loss.
constexpr int kIdleMs = 40;
// The process may use at most this share of one core, summed over all the
// idle intervals: an idle program uses next to nothing, a thread that spins
// on a lost device would use most of a core (a generous bound, for a loaded
// machine: it detects a busy loop and measures nothing).
constexpr double kIdleCpuShare = 0.20;
// Every so many rounds a request shows that the link answers again after
// "Пуск", and every kHandshakeEvery rounds the device's own handshake and
// initial reads run instead.
constexpr int kAnswerEvery = 5;
constexpr int kHandshakeEvery = 25;

const QString kLost = QStringLiteral("Связь с портом %1 потеряна: порт закрыт");
const QString kMismatch = QStringLiteral("Несовпадение контрольной суммы");
const QString kNoAnswer = QStringLiteral("РЗК не ответил на команду");
const QString kTimeSet = QStringLiteral("Дата и время установлены");
const QString kConnected = QStringLiteral("Установлено соединение с РЗК");
const QString kNumbersSet = QStringLiteral("Номера телефонов установлены");
const QString kFtpSet = QStringLiteral("Параметры ФТП сервера установлены");

// The lengths of a reply's beginning that do not make a whole reply: every
// length up to the last checksum character left out (a reply that lacks only
// its LF is whole), without those that happen to pass the checksum test.
std::vector<std::size_t> CutPoints(const std::string& reply)
{
    std::vector<std::size_t> cuts;
    for (std::size_t k = 0; k + 1 < reply.size(); ++k)
        if (!VerifyFrame(CollectFrame(reply.substr(0, k))))
            cuts.push_back(k);
    return cuts;
}

class DeviceVanishesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        Connect(LinkPath());
    }

    void TearDown() override
    {
        if (idleWall_ > 0)
            std::printf("[ figures  ] %d losses; CPU over the idle intervals after them: %.2f %% of one core "
                        "(%.3f s in %.2f s)\n",
                        losses_, 100.0 * idleCpu_ / idleWall_, idleCpu_, idleWall_);
        EXPECT_LE(idleCpu_, kIdleCpuShare * idleWall_) << "the process keeps working after the device went away";
        ProgramTest::TearDown();
    }

    int LostLines() const { return LogLineCount(kLost.arg(LinkPath()), kRed); }

    // The device went away: the program closes the port, says so once, frees
    // the buttons and then sits idle.
    void ExpectLoss(int lostBefore)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Vanished(); }, 10000)) << Commands();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Link().State() == LinkState::Lost; }, 10000));
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        QTest::qWait(kIdleMs);
        idleCpu_ += ProcessCpuSeconds() - cpu0;
        idleWall_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++losses_;

        EXPECT_FALSE(form_->Link().IsOpen());
        EXPECT_EQ(StatusText(), QStringLiteral("  Порт закрыт"));
        EXPECT_EQ(LampColor(), kRed);
        EXPECT_EQ(LostLines(), lostBefore + 1) << LogText();
        EXPECT_FALSE(LinkProbe::AnswerTimer(form_->Link())->isActive());
        EXPECT_EQ(SendingButtons(false), "");
        // The beginning of a reply that the loss cut off is no broken reply.
        EXPECT_FALSE(HasLogLine(kMismatch, kRed)) << LogText();
        EXPECT_FALSE(HasLogLine(kNoAnswer, kRed)) << LogText();
    }

    // The device is back (on a new terminal behind the same link) and the
    // user presses "Пуск"; every kAnswerEvery rounds one request shows that
    // the link answers again, every kHandshakeEvery rounds the device's own
    // handshake and initial reads.
    void Back(int round)
    {
        sim_->Start();
        Find<QComboBox>("sComboBox1")->setEditText(LinkPath());
        Click("sButton1");
        ASSERT_TRUE(form_->Link().IsOpen()) << round;
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Connected(); }, 5000));
        EXPECT_EQ(LampColor(), kLampGreen);
        EXPECT_EQ(form_->Link().State(), LinkState::Idle);
        if (round % kHandshakeEvery == 0) {
            const int connected = LogLineCount(kConnected, kBlue);
            sim_->SendProbe();
            ASSERT_TRUE(QTest::qWaitFor([&] { return LogLineCount(kConnected, kBlue) > connected; }, 8000))
                << LogText();
            ASSERT_TRUE(WaitUntilIdle());
        } else if (round % kAnswerEvery == 0) {
            const int answered = LogLineCount(kTimeSet, kGreen);
            Click("sButton16");  // "Уст. время"
            ASSERT_TRUE(QTest::qWaitFor([&] { return LogLineCount(kTimeSet, kGreen) > answered; }, 8000))
                << "round " << round << ": " << LogText();
            ASSERT_TRUE(WaitUntilIdle());
        }
        EXPECT_FALSE(HasLogLine(kMismatch, kRed)) << LogText();
    }

    // Open file descriptors and threads once the program has settled with the
    // port open (the first count is the baseline).
    void CheckNoLeaks(int round)
    {
        const int fds = OpenFds(), threads = Threads();
        if (baseFds_ < 0) {
            baseFds_ = fds;
            baseThreads_ = threads;
            return;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return OpenFds() <= baseFds_ && Threads() <= baseThreads_; }, 2000))
            << "round " << round << ": " << OpenFds() << " descriptors (" << baseFds_ << " at first), " << Threads()
            << " threads (" << baseThreads_ << ")";
    }

    double idleCpu_ = 0, idleWall_ = 0;
    int losses_ = 0;
    int baseFds_ = -1, baseThreads_ = -1;
};

TEST_F(DeviceVanishesTest, InTheMiddleOfAReply)
{
    ASSERT_FALSE(HasFatalFailure());
    // "Прочитать данные": the version, the mode, the numbers and the table,
    // one after the other; the device goes in the middle of one of the
    // replies (mostly the first, every fifth round a later one).
    const char* const steps[] = {"!RZSV", "!RZSr", "!RZSf", "!RZSc"};
    std::vector<std::vector<std::size_t>> cuts;
    {
        sim::Device device;
        for (const char* step : steps) {
            bool handshake = false;
            const auto reply = device.HandleLine(AddChecksum(step).substr(0, std::strlen(step) + 2), {}, handshake);
            ASSERT_TRUE(reply);
            cuts.push_back(CutPoints(AddChecksum(reply->text)));
            // At least the "$", so that the reply has begun.
            cuts.back().erase(cuts.back().begin());
        }
    }
    CheckNoLeaks(0);
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::size_t step = round % 5 == 0 ? 1 + (round / 5) % 3 : 0;
        const auto& stepCuts = cuts[step];
        sim_->VanishOn(steps[step], stepCuts[static_cast<std::size_t>(round * 7) % stepCuts.size()]);
        Click("sButton2");  // "Прочитать данные" (it empties the log first)
        ExpectLoss(0);
        if (HasFatalFailure())
            return;
        // What came whole before the loss is shown: the version with the later steps.
        if (step > 0) {
            EXPECT_TRUE(HasLogLine(QStringLiteral("Версия"), kBlue)) << LogText();
        }
        Back(round);
        if (HasFatalFailure())
            return;
        if (round % 10 == 0)
            CheckNoLeaks(round);
    }
}

TEST_F(DeviceVanishesTest, AReplyThatArrivedWholeJustBeforeIsHandled)
{
    ASSERT_FALSE(HasFatalFailure());
    // The confirmation arrives whole and the device goes before the line has
    // been quiet for the quiet interval: the reply is the device's answer all
    // the same, and is handled as the port closes.
    sim_->VanishOn("!RZCD", 1000);
    Click("sButton16");  // "Уст. время"
    ExpectLoss(LostLines());
    EXPECT_EQ(LogLineCount(kTimeSet, kGreen), 1) << LogText();
    Back(kAnswerEvery);
}

TEST_F(DeviceVanishesTest, InTheMiddleOfASettingsBlockWrite)
{
    ASSERT_FALSE(HasFatalFailure());
    TNaFTP* ftp = &program_->Ftp();
    ASSERT_NE(ftp, nullptr);
    Click("sButton13");  // "Настроить FTP"
    ASSERT_TRUE(ftp->isVisible());
    const auto line = [&](const char* name) { return FindIn<QLineEdit>(ftp, name); };
    const char* const edits[] = {"sEdit1", "sEdit2", "sEdit3", "sEdit4", "sEdit5", "sEdit6", "sEdit7", "sEdit8"};

    // Each round the user enters a block of their own and presses
    // "Установить"; the device stores it and goes before its confirmation
    // has arrived whole.
    const auto entries = [](int round) {
        const QString n = QString::number(round);
        return QStringList{QStringLiteral("0030"),
                           QStringLiteral("Скв-") + n,
                           QStringLiteral("ftp.example.org"),
                           QStringLiteral("2121"),
                           QStringLiteral("оператор"),
                           QStringLiteral("пароль") + n,
                           QStringLiteral("access_point=internet"),
                           QStringLiteral("Отчёты/") + n};
    };
    const auto enter = [&](int round) {
        FindIn<TsRadioGroup>(ftp, "sRadioGroup4")->SetItemIndex(1);
        const QStringList texts = entries(round);
        for (int i = 0; i < texts.size(); ++i)
            line(edits[i])->setText(texts[i]);
    };
    const auto shown = [&] {
        QStringList texts;
        for (const char* name : edits)
            texts << line(name)->text();
        return texts;
    };
    CheckNoLeaks(0);
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        enter(round);
        const auto sent = sim_->CommandLog().size();
        // The block the window writes, and the device's confirmation of it,
        // cut where this round says.
        const QStringList texts = entries(round);
        FtpTexts block;
        block.enable = "1";
        block.period = ToWire(texts[0]);
        block.name = ToWire(texts[1]);
        block.host = ToWire(texts[2]);
        block.port = ToWire(texts[3]);
        block.user = ToWire(texts[4]);
        block.pass = ToWire(texts[5]);
        block.profile = ToWire(texts[6]);
        block.folder = ToWire(texts[7]);
        const std::string command = FtpWriteCommand(block);
        sim::Device device;
        bool handshake = false;
        const auto reply = device.HandleLine(AddChecksum(command).substr(0, command.size() + 2), {}, handshake);
        ASSERT_TRUE(reply && reply->text.rfind("$RZCF<ftp>", 0) == 0) << command;
        const auto cuts = CutPoints(AddChecksum(reply->text));
        sim_->VanishOn("!RZCF<ftp>", cuts[static_cast<std::size_t>(round * 37) % cuts.size()]);
        QTest::mouseClick(FindIn<QPushButton>(ftp, "sButton2"), Qt::LeftButton);
        ASSERT_TRUE(sim_->WaitForCommands(sent + 1, std::chrono::milliseconds(5000)));
        ExpectLoss(LostLines());
        if (HasFatalFailure())
            return;
        // The device has the block; the program does not claim it.
        EXPECT_NE(sim_->State().blocks.at("ftp").find(ToWire(QStringLiteral("<name>Скв-") + QString::number(round))),
                  std::string::npos);
        EXPECT_FALSE(HasLogLine(kFtpSet, kBlue)) << LogText();
        EXPECT_EQ(shown(), entries(round));
        EXPECT_EQ(FindIn<TsRadioGroup>(ftp, "sRadioGroup4")->ItemIndex(), 1);
        EXPECT_TRUE(FindIn<QPushButton>(ftp, "sButton2")->isEnabled());
        Back(round);
        if (HasFatalFailure())
            return;
        if (round % 10 == 0)
            CheckNoLeaks(round);
    }
    // Once back, a write is confirmed as before.
    enter(0);
    QTest::mouseClick(FindIn<QPushButton>(ftp, "sButton2"), Qt::LeftButton);
    ASSERT_TRUE(WaitForLogLine(kFtpSet, kBlue, 8000)) << LogText();
    EXPECT_EQ(LogLineCount(kFtpSet, kBlue), 1);
}

TEST_F(DeviceVanishesTest, AtEveryStepOfTheTelephoneNumberWrite)
{
    ASSERT_FALSE(HasFatalFailure());
    // Steps 1-5 write the numbers, step 6 reads them back after the
    // confirmation. The device goes in the middle of step 1 + round % 6.
    const auto numbers = [](int round) {
        std::array<QString, 5> n;
        for (int i = 0; i < 5; ++i)
            n[static_cast<std::size_t>(i)] = QString::asprintf("91%d%07d", i + 1, round);
        return n;
    };
    int confirmed = 0;
    CheckNoLeaks(0);
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        const auto entered = numbers(round);
        for (int i = 0; i < 5; ++i)
            Edit(kNumberEdits[i])->SetText(entered[static_cast<std::size_t>(i)]);
        for (const char* name : kNumberEdits)
            ASSERT_TRUE(HasChangedMark(Edit(name))) << name;
        const int step = 1 + round % 6;
        // The step's command and the reply the device would give, cut short.
        std::string command = "!RZSf";
        if (step <= 5) {
            PhoneEntry entry;
            entry.digits = ToWire(entered[static_cast<std::size_t>(step - 1)]);
            if (step == 1) {
                entry.voice = Box("sCheckBox1")->isChecked();
                entry.alarm = Box("sCheckBox2")->isChecked();
            } else if (step == 2) {
                entry.voice = Box("sCheckBox3")->isChecked();
                entry.alarm = Box("sCheckBox4")->isChecked();
            }
            command = PhoneWriteCommand(step, entry);
        }
        const std::string prefix = step <= 5 ? "!RZSF" + std::to_string(step) : "!RZSf";
        const sim::DeviceState state = sim_->State();
        sim::Device device;
        device.State() = state;
        bool handshake = false;
        const auto reply = device.HandleLine(AddChecksum(command).substr(0, command.size() + 2), {}, handshake);
        ASSERT_TRUE(reply);
        const auto cuts = CutPoints(AddChecksum(reply->text));
        sim_->VanishOn(prefix, cuts[static_cast<std::size_t>(round * 5) % cuts.size()]);
        const int lost = LostLines();
        Click("sButton6");  // "Установить"
        ExpectLoss(lost);
        if (HasFatalFailure())
            return;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Edit(kNumberEdits[i])->Text(), entered[static_cast<std::size_t>(i)]) << i + 1;
        if (step <= 5) {
            // Half-written: not reported, and every entry is still the user's change.
            EXPECT_EQ(LogLineCount(kNumbersSet, kGreen), confirmed) << LogText();
            for (const char* name : kNumberEdits)
                EXPECT_TRUE(HasChangedMark(Edit(name))) << name;
        } else {
            // All five confirmed before the read-back: written, and so reported once.
            EXPECT_EQ(LogLineCount(kNumbersSet, kGreen), ++confirmed) << LogText();
            for (const char* name : kNumberEdits)
                EXPECT_FALSE(HasChangedMark(Edit(name))) << name;
        }
        Back(round);
        if (HasFatalFailure())
            return;
        if (round % 10 == 0)
            CheckNoLeaks(round);
    }
    EXPECT_GE(confirmed, kRounds / 6);
}

}  // namespace
}  // namespace rzk::e2e
