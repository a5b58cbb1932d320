// The program fills the device register by itself: a session reaches it with
// the engineer's name, the device's version, its writes and the site asked
// once per device; a register that stops answering mid-session holds the
// session in the local queue, the status bar says so, and it arrives once
// when the server is back.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "../register/pg_server.h"
#include "link/session_registrar.h"
#include "program_fixture.h"
#include "register/register_store.h"
#include "register/register_writer.h"
#include "scratch_settings.h"
#include "ui/register/register_status.h"
#include "ui/register/site_prompt.h"

namespace rzk::e2e {
namespace {

class RegisterE2E : public ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings_.IsValid());
        RegisterSettings saved;
        saved.engineer = QStringLiteral("Иванов И. И.");
        ASSERT_TRUE(SaveRegisterSettings(saved, SettingsPath()));
        config_ = SqliteRegisterConfig(dir_.filePath(QStringLiteral("register.sqlite")));
        ProgramTest::SetUp();
        Point();
    }

    QString SettingsPath() const { return dir_.filePath(QStringLiteral("program.conf")); }
    // The program on the test's settings and register.
    void Point()
    {
        program_->SetSettingsPath(SettingsPath());
        program_->SetRegister(config_);
    }

    bool PromptShown() const { return program_->SitePrompt() && program_->SitePrompt()->isVisible(); }

    // A mode written and confirmed.
    void WriteMode()
    {
        const int mode = sim_->State().mode == '1' ? 0 : 1;
        Find<QComboBox>("sComboBox2")->setCurrentIndex(mode);
        Click("sButton5");
        ASSERT_TRUE(WaitForLogLine(QStringLiteral("Режим работы установлен"), kGreen)) << Commands() << LogText();
        ASSERT_TRUE(WaitUntilIdle());
    }

    QList<RegisterEntry> Entries()
    {
        QList<RegisterEntry> entries;
        RegisterStore store;
        if (!store.Open(config_)) {
            ADD_FAILURE() << store.Error().toStdString();
            return entries;
        }
        const auto rows = store.Search({});
        if (!rows)
            return entries;
        for (const RegisterSummary& row : *rows)
            entries.append(*store.Entry(row.id));
        return entries;
    }

    test::ScratchSettings settings_;
    RegisterConfig config_;
};

TEST_F(RegisterE2E, SessionIsKeptWithTheSiteAskedOnceForTheDevice)
{
    Connect();
    // The numbers are read: the site is asked, in a window that holds nothing up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PromptShown(); }, 5000));
    TSitePrompt* prompt = program_->SitePrompt();
    EXPECT_FALSE(prompt->isModal());
    prompt->siteEdit->setText(QStringLiteral("  Водозабор   №3 "));
    QTest::mouseClick(prompt->saveButton, Qt::LeftButton);
    EXPECT_FALSE(prompt->isVisible());
    WriteMode();

    // The program ends: the session goes to the register.
    Start();
    Point();
    QList<RegisterEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1);
    const RegisterEntry& first = entries.first();
    EXPECT_EQ(first.site, QStringLiteral("Водозабор №3"));
    EXPECT_EQ(first.engineer, QStringLiteral("Иванов И. И."));
    EXPECT_EQ(first.version, QStringLiteral("RZK65 v3.05 MERAN"));
    EXPECT_EQ(first.port, QString::fromStdString(sim_->SlavePath()));
    ASSERT_EQ(first.writes.size(), 1);
    EXPECT_EQ(first.writes[0].what, QStringLiteral("Режим работы"));
    EXPECT_EQ(first.writes[0].outcome, QStringLiteral("confirmed"));
    EXPECT_FALSE(EntryPhones(first).isEmpty());
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();

    // The same device another day: not asked again, the site remembered.
    const int handshakes = CommandCount("!#MRN000u1");
    Open();
    sim_->SendProbe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!#MRN000u1") > handshakes; }, 8000)) << Commands();
    ASSERT_TRUE(WaitUntilIdle());
    QTest::qWait(200);
    EXPECT_FALSE(PromptShown());
    EXPECT_EQ(program_->Registrar().Site(), QStringLiteral("Водозабор №3"));
    Start();
    Point();
    entries = Entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].site, QStringLiteral("Водозабор №3"));
    EXPECT_NE(entries[0].uuid, entries[1].uuid);
}

TEST_F(RegisterE2E, ServerStoppedMidSession_TheSessionWaitsAndArrivesOnce)
{
#if defined(__SANITIZE_THREAD__)
    // The test's server is started by fork and exec, which the thread
    // checker does not allow once threads run; the writer's threads are
    // checked by the test above.
    GTEST_SKIP() << "PostgreSQL server not started under ThreadSanitizer";
#endif
    test::PgServer pg;
    if (!pg.Running())
        GTEST_SKIP() << pg.Why().toStdString();
    config_ = pg.NewDatabase();
    program_->SetRegister(config_);
    Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return PromptShown(); }, 5000));
    QTest::mouseClick(program_->SitePrompt()->skipButton, Qt::LeftButton);

    ASSERT_TRUE(pg.Stop());
    WriteMode();
    form_->Link().ClosePort();  // the session's end as the port closes
    TRegisterStatus& status = program_->RegisterStatus();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !status.isHidden() && status.text().contains(QStringLiteral("1 сеанс")); }, 10000))
        << status.text().toStdString();
    EXPECT_EQ(status.text(), QStringLiteral("Журнал: ждут отправки 1 сеанс"));

    ASSERT_TRUE(pg.Start());
    program_->Writer()->RetryNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program_->Writer()->Waiting() == 0; }, 15000));
    // Handed over again as the program ends: still one session.
    Start();
    const QList<RegisterEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1);
    ASSERT_EQ(entries[0].writes.size(), 1);
    EXPECT_EQ(entries[0].writes[0].outcome, QStringLiteral("confirmed"));
    EXPECT_TRUE(entries[0].site.isEmpty());
}

}  // namespace
}  // namespace rzk::e2e
