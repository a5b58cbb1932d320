// The settings backup against the simulated device: a full copy saved to a
// file, the device changed behind the program's back, the comparison showing
// where, the ticked groups written and read back equal; refused and
// unanswered groups recorded as such; a copy cancelled part-way; a broken
// file refused with nothing written. No window's controls change meanwhile.
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>

#include "e2e/program_fixture.h"
#include "link/backup_session.h"
#include "link/wire_text.h"
#include "protocol/settings_backup.h"
#include "ui/backup/backup_window.h"
#include "ui/settings/ftp/ftp_window.h"

namespace rzk::e2e {
namespace {

using Id = SettingsGroupId;
using Outcome = GroupWriteResult::Outcome;

class SettingsBackupTest : public ProgramTest {
protected:
    void ConnectAndOpen()
    {
        Connect();
        ASSERT_FALSE(HasFatalFailure());
        window_ = &program_->Backup();
        window_->AskSavePath = [this] { return path_; };
        window_->AskOpenPath = [this] { return path_; };
        window_->show();
        // "Записать выбранное" asks before it sends: these writes are meant.
        alerts_.SetAnswer(true);
    }

    bool WaitForSession(int ms = 60000)
    {
        return QTest::qWaitFor([&] { return !window_->Session().Running(); }, ms);
    }

    void Press(QPushButton* button)
    {
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(WaitForSession()) << Commands();
    }

    SettingsSnapshot SavedFile() const
    {
        QFile file(path_);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto parsed = ParseSettingsFile(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), Windows1251Charset());
        EXPECT_TRUE(parsed.snapshot) << parsed.error;
        return parsed.snapshot ? *parsed.snapshot : SettingsSnapshot();
    }

    // The saved file changed by hand: from must be in it.
    void EditSavedFile(const QByteArray& from, const QByteArray& to)
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        ASSERT_TRUE(text.contains(from));
        text.replace(from, to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }

    QString Verdict(Id id) const { return window_->GroupItem(id)->text(3); }

    QString path_ = dir_.filePath(QStringLiteral("настройки.rzk"));
    TBackupWindow* window_ = nullptr;
};

TEST_F(SettingsBackupTest, BackUpChangeCompareWriteSelectedAndReadBackEqual)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    const sim::DeviceState original = sim_->State();
    const int activeWindow = form_->Link().Shared().activeWindow;
    const auto logLines = Log().size();

    Press(window_->btnSave);
    const SettingsSnapshot saved = SavedFile();
    for (const Id id : AllSettingsGroups())
        EXPECT_EQ(saved.Group(id).state, GroupState::Read) << SettingsGroupSection(id);
    EXPECT_EQ(saved.device, "RZK65 v3.05 MERAN");
    EXPECT_EQ(*saved.Group(Id::Water).Field("levels"), "50;00;100;400;00;450");
    EXPECT_EQ(*saved.Group(Id::Drainage).Field("level", 2), "150;450");
    EXPECT_EQ(*saved.Group(Id::SensorCalibration).Field("3"), "01.000");
    EXPECT_EQ(window_->progressBar->value(), window_->progressBar->maximum());
    // The windows saw none of it: the FTP window was never read, and the
    // replies went to the backup alone.
    EXPECT_TRUE(FindIn<QLineEdit>(&program_->Ftp(), "sEdit3")->text().isEmpty());
    EXPECT_EQ(form_->Link().Shared().activeWindow, activeWindow);
    EXPECT_EQ(Log().size(), logLines) << LogText();  // no "Версия", no telephone parse, no log at all

    // Changed on the device behind the program's back.
    sim_->Update([](sim::DeviceState& s) {
        s.mode = '2';
        s.blocks["water"] = "<type>skv\r<mode>double\r<strag>3\r<sms>1,2\r<levels>50;00;100;400;00;450\r<rot>1\r";
        s.allowedCommands[1] = "STATUS";
        s.calibration[0] = "01.500";
    });
    Press(window_->btnCompare);
    for (const Id id : {Id::Mode, Id::Water, Id::AllowedCommands, Id::SensorCalibration})
        EXPECT_EQ(Verdict(id), QStringLiteral("отличается, полей: %1").arg(id == Id::Water ? 3 : 1))
            << SettingsGroupSection(id);
    EXPECT_EQ(Verdict(Id::Ftp), QStringLiteral("совпадает"));
    EXPECT_EQ(window_->TickedGroups(),
              (std::vector<Id>{Id::Mode, Id::Water, Id::AllowedCommands, Id::SensorCalibration}));
    // Field by field: the water block's "mode" row shows both values.
    QTreeWidgetItem* water = window_->GroupItem(Id::Water);
    QTreeWidgetItem* modeRow = nullptr;
    for (int i = 0; i < water->childCount(); ++i)
        if (water->child(i)->text(0) == QStringLiteral("mode"))
            modeRow = water->child(i);
    ASSERT_NE(modeRow, nullptr);
    EXPECT_EQ(modeRow->text(1), QStringLiteral("single"));
    EXPECT_EQ(modeRow->text(2), QStringLiteral("double"));
    EXPECT_EQ(modeRow->text(3), QStringLiteral("отличается"));

    const auto before = sim_->CommandLog().size();
    Press(window_->btnWrite);
    const auto& results = window_->Session().WriteResults();
    ASSERT_EQ(results.size(), 4u);
    for (const auto& r : results)
        EXPECT_EQ(r.outcome, Outcome::Written) << SettingsGroupSection(r.id) << " " << OutcomeText(r).toStdString();
    const sim::DeviceState now = sim_->State();
    EXPECT_EQ(now.mode, original.mode);
    EXPECT_EQ(now.blocks, original.blocks);
    EXPECT_EQ(now.allowedCommands, original.allowedCommands);
    EXPECT_EQ(now.calibration, original.calibration);
    // Only the ticked groups were written: no FTP, phone or table write went out.
    const auto log = sim_->CommandLog();
    for (std::size_t i = before; i < log.size(); ++i) {
        EXPECT_NE(log[i].rfind("!RZSF", 0), 0u) << log[i];
        EXPECT_NE(log[i].rfind("!RZSC", 0), 0u) << log[i];
        EXPECT_NE(log[i].rfind("!RZCF<ftp>", 0), 0u) << log[i];
    }
    EXPECT_EQ(Verdict(Id::Water), QStringLiteral("записано и прочитано обратно без расхождений"));
    // The main window still shows the mode it read: the engineer is told to read again.
    EXPECT_TRUE(window_->resultLabel->text().contains(QStringLiteral("прочитайте их заново")))
        << window_->resultLabel->text().toStdString();
}

TEST_F(SettingsBackupTest, RefusedAndUnansweredGroupsAreRecordedAsSuch)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    sim_->Update([](sim::DeviceState& s) {
        s.unanswered = {"!RZCf<brn>"};
        s.blocks.erase("options");  // the device answers "Z" for a block it does not have
    });
    Press(window_->btnSave);
    const SettingsSnapshot saved = SavedFile();
    EXPECT_EQ(saved.Group(Id::Drainage).state, GroupState::NoAnswer);
    EXPECT_TRUE(saved.Group(Id::Drainage).fields.empty());
    EXPECT_EQ(saved.Group(Id::Options).state, GroupState::Refused);
    EXPECT_EQ(saved.Group(Id::Options).answer, "$RZCZ");
    EXPECT_EQ(saved.Group(Id::Water).state, GroupState::Read);  // the groups after went on
    EXPECT_EQ(CommandCount("!RZCf<brn>"), 2);                   // asked once more, then recorded
    EXPECT_EQ(window_->GroupItem(Id::Drainage)->text(1), QStringLiteral("нет ответа"));
    // No late answer reached a window: nothing was logged as unanswered or broken.
    EXPECT_EQ(LogLineCount(QStringLiteral("РЗК не ответил на команду"), kRed), 0) << LogText();

    // A refused write is reported, never as written.
    sim_->SetRefuseWrites(true);
    window_->SetTicked(Id::Water, true);
    window_->SetTicked(Id::Mode, true);
    window_->SetTicked(Id::Drainage, true);  // not read: not offered
    Press(window_->btnWrite);
    const auto& results = window_->Session().WriteResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].id, Id::Mode);
    EXPECT_EQ(results[0].outcome, Outcome::Refused);
    EXPECT_EQ(results[0].answer, "$RZSZ");
    EXPECT_EQ(results[1].outcome, Outcome::Refused);
    EXPECT_EQ(results[1].answer, "$RZCFN");
    EXPECT_EQ(Verdict(Id::Water), QStringLiteral("отказ устройства, группа не записана"));
}

// A device that answers a write as taken but does not keep it, and one whose
// read-back goes unanswered: neither group is reported as written.
TEST_F(SettingsBackupTest, AWriteThatDoesNotReadBackEqualIsNeverReportedAsWritten)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    Press(window_->btnSave);
    sim_->Update([](sim::DeviceState& s) {
        s.mode = '2';
        s.unanswered = {"!RZCf<brn>"};  // the drainage block's read-back
    });
    sim_->SetForgetWrites(true);
    window_->SetTicked(Id::Mode, true);
    window_->SetTicked(Id::Drainage, true);
    Press(window_->btnWrite);
    const auto& results = window_->Session().WriteResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].outcome, Outcome::Mismatch);
    ASSERT_EQ(results[0].differences.size(), 1u);
    EXPECT_EQ(results[1].outcome, Outcome::ReadBackFailed);
    EXPECT_EQ(sim_->State().mode, '2');
    EXPECT_EQ(Verdict(Id::Mode), QStringLiteral("записано, но прочитано обратно с расхождениями: 1"));
    EXPECT_EQ(Verdict(Id::Drainage), QStringLiteral("не удалось прочитать обратно: запись не подтверждена"));
}

// The cable pulled in the middle of a write: during a group's write it was
// not written, during its read-back it is not confirmed; the groups after it
// are not written. Each round the device comes back and "Пуск" opens it again.
TEST_F(SettingsBackupTest, ACablePulledMidWriteLeavesNothingReportedAsWritten)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    Press(window_->btnSave);
    struct Row {
        const char* vanishOn;  // the command the device goes with
        std::size_t replyBytes;
        Outcome mode;
    };
    const Row rows[] = {
        {"!RZSR", 0, Outcome::NoAnswer},        // the mode's write, no answer
        {"!RZSR", 3, Outcome::NoAnswer},        // the answer cut short
        {"!RZSr", 0, Outcome::ReadBackFailed},  // the write taken, its read-back lost
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.vanishOn) + " after " + std::to_string(row.replyBytes) + " bytes");
        sim_->VanishOn(row.vanishOn, row.replyBytes);
        window_->SetTicked(Id::Mode, true);
        window_->SetTicked(Id::Water, true);
        Press(window_->btnWrite);
        const auto& results = window_->Session().WriteResults();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].outcome, row.mode) << OutcomeText(results[0]).toStdString();
        EXPECT_EQ(results[1].outcome, Outcome::Cancelled);
        EXPECT_EQ(Verdict(Id::Water), QStringLiteral("не записано: отменено"));
        EXPECT_FALSE(window_->btnWrite->isEnabled());  // the port is closed
        sim_->Stop();
        sim_->Start();
        Open(LinkPath());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(WaitUntilIdle());
    }
}

TEST_F(SettingsBackupTest, ACopyCancelledPartWayWritesNoFileAndStops)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    QObject::connect(&window_->Session(), &TBackupSession::Progress, window_, [this](int index, int, Id) {
        if (index == 4)
            window_->CancelClick();
    });
    QTest::mouseClick(window_->btnSave, Qt::LeftButton);
    EXPECT_TRUE(window_->btnCancel->isEnabled());
    ASSERT_TRUE(WaitForSession());
    const auto sent = sim_->CommandLog().size();
    QTest::qWait(400);
    EXPECT_EQ(sim_->CommandLog().size(), sent);  // nothing more went out
    EXPECT_FALSE(QFile::exists(path_));
    const SettingsSnapshot& read = window_->Session().Snapshot();
    EXPECT_EQ(read.Group(Id::DeviceTable).state, GroupState::Read);
    EXPECT_EQ(read.Group(Id::Ftp).state, GroupState::NotRead);
    EXPECT_EQ(read.Group(Id::SensorCalibration).state, GroupState::NotRead);
    EXPECT_EQ(window_->resultLabel->text(), QStringLiteral("Сохранение отменено: файл не записан."));
    EXPECT_EQ(form_->Link().State(), LinkState::Idle);
}

TEST_F(SettingsBackupTest, ABrokenFileIsRefusedAndNothingIsWritten)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    Press(window_->btnSave);
    // Saved again by an editor in Windows-1251.
    EditSavedFile(QByteArray("ПрогРЗК 1.14"), QByteArray("\xCF\xF0\xEE\xE3\xD0\xC7\xCA 1.14"));
    ASSERT_FALSE(HasFatalFailure());

    alerts_.Clear();
    const auto before = sim_->CommandLog().size();
    QTest::mouseClick(window_->btnOpen, Qt::LeftButton);
    ASSERT_EQ(alerts_.All().size(), 1);
    EXPECT_TRUE(alerts_.Last().contains(QStringLiteral("не в кодировке UTF-8"))) << alerts_.Last().toStdString();
    EXPECT_FALSE(window_->File().has_value());
    EXPECT_FALSE(window_->btnWrite->isEnabled());
    EXPECT_FALSE(window_->btnCompare->isEnabled());
    window_->WriteClick();
    QTest::qWait(300);
    EXPECT_EQ(sim_->CommandLog().size(), before);
}

TEST_F(SettingsBackupTest, AValueWithALineBreakOpensButIsNeverWritten)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    Press(window_->btnSave);
    EditSavedFile("[mode] read\nmode=0\n", "[mode] read\nmode=\\x0A\n");
    ASSERT_FALSE(HasFatalFailure());

    alerts_.Clear();
    QTest::mouseClick(window_->btnOpen, Qt::LeftButton);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
    ASSERT_TRUE(window_->File().has_value());
    EXPECT_EQ(*window_->File()->Group(Id::Mode).Field("mode"), "\n");

    const auto before = sim_->CommandLog().size();
    window_->SetTicked(Id::Mode, true);
    Press(window_->btnWrite);
    const auto& results = window_->Session().WriteResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, Outcome::NotWritable);
    EXPECT_NE(results[0].problem.find("перевод строки"), std::string::npos) << results[0].problem;
    EXPECT_EQ(sim_->CommandLog().size(), before);
    // Nothing went out, so nothing shown elsewhere went stale.
    EXPECT_FALSE(window_->resultLabel->text().contains(QStringLiteral("прочитайте их заново")))
        << window_->resultLabel->text().toStdString();
}

// A ticked group holding a value the field rules refuse is named with its
// field and reason and nothing of it is sent; the group ticked after it is
// still written and confirmed.
TEST_F(SettingsBackupTest, AGroupTheRulesRefuseIsLeftOutAndTheOthersAreWritten)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    Press(window_->btnSave);
    EditSavedFile("[mode] read\nmode=0\n", "[mode] read\nmode=\\x0A\n");
    ASSERT_FALSE(HasFatalFailure());
    QTest::mouseClick(window_->btnOpen, Qt::LeftButton);
    ASSERT_TRUE(window_->File().has_value());
    sim_->Update([](sim::DeviceState& s) { s.transferModes = "1111"; });

    alerts_.Clear();
    const auto before = sim_->CommandLog().size();
    window_->SetTicked(Id::Mode, true);
    window_->SetTicked(Id::TransferModes, true);
    Press(window_->btnWrite);
    ASSERT_EQ(alerts_.All().size(), 1);
    EXPECT_TRUE(alerts_.Last().contains(QStringLiteral("    Режимы передачи\n"))) << alerts_.Last().toStdString();
    EXPECT_TRUE(alerts_.Last().contains(QStringLiteral("«Режим работы»: поле «mode» — содержит перевод строки")))
        << alerts_.Last().toStdString();

    const auto& results = window_->Session().WriteResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].outcome, Outcome::NotWritable);
    EXPECT_EQ(results[0].field, "mode");
    EXPECT_EQ(results[0].problem, "содержит перевод строки");
    EXPECT_EQ(results[1].outcome, Outcome::Written) << OutcomeText(results[1]).toStdString();
    EXPECT_EQ(sim_->State().transferModes, "0100");
    const auto log = sim_->CommandLog();
    for (std::size_t i = before; i < log.size(); ++i)
        EXPECT_NE(log[i].rfind("!RZSR", 0), 0u) << log[i];
    EXPECT_EQ(Verdict(Id::Mode), QStringLiteral("не записано: поле «mode» — содержит перевод строки"));
    const QString result = window_->resultLabel->text();
    EXPECT_TRUE(result.startsWith(QStringLiteral("Записано и подтверждено чтением групп: 1 из 2. Группа «Режим "
                                                 "работы» не записана: поле «mode» — содержит перевод строки.")))
        << result.toStdString();
}

TEST_F(SettingsBackupTest, TheServiceMenuOpensTheWindow)
{
    QAction* action = form_->ServiceMenu()->findChild<QAction*>(QStringLiteral("actionSettingsBackup"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Резервная копия настроек..."));
    // Made on first use, then kept.
    EXPECT_EQ(form_->findChild<TBackupWindow*>(), nullptr);
    bool shown = false;
    QTimer::singleShot(0, form_, [&] {
        auto* window = form_->findChild<TBackupWindow*>(QStringLiteral("FormBackup"));
        shown = window && window->isVisible();
        if (window)
            window->done(0);
    });
    action->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(&program_->Backup(), form_->findChild<TBackupWindow*>(QStringLiteral("FormBackup")));
}

}  // namespace
}  // namespace rzk::e2e
