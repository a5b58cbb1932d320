// The commissioning record of a scripted session against the simulated
// device: "Пуск" starts it, the writes with the device's verdicts, the test
// window's checks and the settings before and after end up in the report,
// saved as HTML and as PDF.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <unistd.h>

#include "program_fixture.h"
#include "protocol/shown_values.h"
#include "scratch_settings.h"
#include "ui/controls/program_settings.h"
#include "ui/controls/save_file.h"
#include "ui/record/record_keeper.h"
#include "ui/record/record_window.h"
#include "ui/settings/rzk65/test_window.h"

namespace rzk::e2e {
namespace {

class RecordE2E : public ProgramTest {
protected:
    void SetUp() override
    {
        // The option lives in the test's own settings, never the user's.
        ASSERT_TRUE(settings_.IsValid());
        ProgramTest::SetUp();
        keeper_ = form_->findChild<TRecordKeeper*>(QStringLiteral("RecordKeeper"));
        window_ = form_->findChild<TRecordWindow*>(QStringLiteral("RecordWindow"));
        ASSERT_TRUE(keeper_ && window_);
    }

    QAction* MenuAction(const char* name) const
    {
        auto* action = form_->ServiceMenu()->findChild<QAction*>(QString::fromLatin1(name));
        if (!action)
            throw std::runtime_error(std::string("no action ") + name);
        return action;
    }

    static QString ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // One row of the settings table: label, value first read, value at the end.
    static QString SettingsRow(bool changed, const QString& label, const QString& first, const QString& last)
    {
        return QStringLiteral("<tr%1><td>%2</td><td>%3</td><td>%4</td></tr>")
            .arg(changed ? QStringLiteral(" class=\"changed\"") : QString(), label, first, last);
    }

    test::ScratchSettings settings_;
    TRecordKeeper* keeper_ = nullptr;
    TRecordWindow* window_ = nullptr;
};

TEST_F(RecordE2E, TheReportHoldsTheWritesTheChecksAndTheSettingsBeforeAndAfter)
{
    ASSERT_TRUE(MenuAction("recordOnStartAction")->isChecked());  // on unless turned off
    sim_->SetClockOffsetMinutes(7);
    const char modeBefore = sim_->State().mode;
    Connect();
    const SessionRecord& record = keeper_->Record();
    ASSERT_TRUE(record.started);
    EXPECT_EQ(record.version, "RZK65 v3.05 MERAN");

    // A mode written and confirmed, the numbers written through their chain.
    const int mode = modeBefore == '1' ? 0 : 1;
    Find<QComboBox>("sComboBox2")->setCurrentIndex(mode);
    Click("sButton5");
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Режим работы установлен"), kGreen)) << Commands() << LogText();
    ASSERT_TRUE(WaitUntilIdle());
    Edit("sMaskEdit5")->SetText(QStringLiteral("4951234567"));
    Click("sButton6");
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Номера телефонов установлены"), kGreen));
    ASSERT_TRUE(WaitUntilIdle());
    // A write the device refuses.
    sim_->SetRefuseWrites(true);
    Find<QComboBox>("sComboBox2")->setCurrentIndex(1 - mode);
    Click("sButton5");
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Несуществующая или запрещённая команда"), kRed));
    ASSERT_TRUE(WaitUntilIdle());
    sim_->SetRefuseWrites(false);

    // The test window: status replies (the clock seven minutes off is set
    // right) and key 1 switched on.
    TForm2* form2 = &program_->TestWindow();
    form2->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return record.status.replies >= 2; }, 8000)) << Commands();
    QTest::mouseClick(FindIn<QPushButton>(form2, "sButton1"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !record.keys.empty() && record.keys[0].done; }, 8000)) << Commands();
    form2->hide();
    ASSERT_TRUE(WaitUntilIdle());

    // "Отчёт": the window reads the settings at the end by itself.
    MenuAction("recordReportAction")->trigger();
    ASSERT_TRUE(window_->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return record.final.has_value(); }, 30000)) << Commands();
    ASSERT_TRUE(WaitUntilIdle());
    FindIn<QPlainTextEdit>(window_, "recordNote")->setPlainText(QStringLiteral("Насос 2 не подключён <проверить>"));

    const QString htmlPath = dir_.filePath(QStringLiteral("отчёт.html"));
    const QString pdfPath = dir_.filePath(QStringLiteral("отчёт.pdf"));
    ASSERT_TRUE(window_->SaveHtml(htmlPath));
    ASSERT_TRUE(window_->SavePdf(pdfPath));
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();

    const QString html = ReadAll(htmlPath);
    // The writes, each as the field it set (the command as sent one link
    // away) and the device's verdict.
    const auto modeName = [](int digit) { return QString::fromUtf8(kOperatingModeNames[digit].data()); };
    const auto write = [&html](const QString& what, const QString& shown, const QString& command,
                               const QString& result) {
        const QRegularExpression row(
            QRegularExpression::escape(QStringLiteral("<td>%1</td><td>%2<br><a class=\"small\" "
                                                      "href=\"#sent-")
                                           .arg(what, shown)) +
            QStringLiteral("(\\d+)") +
            QRegularExpression::escape(QStringLiteral("\">как отправлено</a></td><td>%1</td>").arg(result)));
        const QRegularExpressionMatch match = row.match(html);
        // The command as sent, under the number the row links to.
        return match.hasMatch() &&
               html.contains(QStringLiteral("<a name=\"sent-%1\"></a>%1</td><td class=\"code\">%2</td>")
                                 .arg(match.captured(1), command));
    };
    EXPECT_TRUE(write(QStringLiteral("Режим работы"), QStringLiteral("Режим работы: <b>%1</b>").arg(modeName(mode)),
                      QStringLiteral("!RZSR%1").arg(mode), QStringLiteral("<span class=\"ok\">подтверждена</span>")))
        << html.toStdString();
    EXPECT_TRUE(write(QStringLiteral("Номер телефона 3"), QStringLiteral("Номер телефона 3: <b>8(495)123-45-67</b>"),
                      QStringLiteral("!RZSF384951234567"), QStringLiteral("<span class=\"ok\">подтверждена</span>")));
    EXPECT_TRUE(write(QStringLiteral("Режим работы"), QStringLiteral("Режим работы: <b>%1</b>").arg(modeName(1 - mode)),
                      QStringLiteral("!RZSR%1").arg(1 - mode),
                      QStringLiteral("<span class=\"bad\">отказ</span><br><span class=\"small\">"
                                     "несуществующая или запрещённая команда</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Время РЗК</td>")));  // the clock set right
    // The settings first read and at the end, as the windows show them with
    // the device's value beside, the changes marked.
    const auto shown = [](const QString& text, const QString& raw) {
        return QStringLiteral("%1 <span class=\"code muted\">%2</span>").arg(text, raw);
    };
    EXPECT_TRUE(html.contains(SettingsRow(true, QStringLiteral("Режим"),
                                          shown(modeName(modeBefore - '0'), QString(QChar(modeBefore))),
                                          shown(modeName(mode), QString::number(mode)))));
    EXPECT_TRUE(html.contains(SettingsRow(true, QStringLiteral("Номер 3"),
                                          shown(QStringLiteral("8(903)123-45-67"), QStringLiteral("89031234567")),
                                          shown(QStringLiteral("8(495)123-45-67"), QStringLiteral("84951234567")))));
    const QString first = shown(QStringLiteral("8(912)345-67-89, голосовая связь"), QStringLiteral("8912345678910"));
    EXPECT_TRUE(html.contains(SettingsRow(false, QStringLiteral("Номер 1"), first, first)));
    // The checks.
    EXPECT_TRUE(html.contains(QStringLiteral("<b>RZK65 v3.05 MERAN</b>")));
    ASSERT_TRUE(record.status.firstClockOffset);
    EXPECT_NEAR(*record.status.firstClockOffset, 7 * 60, 3);  // the reply's own second may pass
    EXPECT_TRUE(html.contains(QStringLiteral("<td width=\"34%\">Расхождение часов РЗК с компьютером</td><td>+")));
    EXPECT_TRUE(html.contains(QStringLiteral("Ключ 1: включить")));
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"ok\">выполнено</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Насос 2 не подключён &lt;проверить&gt;")));

    QFile pdf(pdfPath);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF")) << bytes.left(16).toStdString();
    EXPECT_GT(bytes.size(), 10000);
    window_->close();
}

TEST_F(RecordE2E, WithTheOptionOffPuskStartsNoRecordAndTheChoiceIsRemembered)
{
    MenuAction("recordOnStartAction")->setChecked(false);
    Connect();
    EXPECT_FALSE(keeper_->Record().started);
    EXPECT_FALSE(OpenProgramSettings()->value(QStringLiteral("record/startOnOpen"), true).toBool());
    // A new program run finds the option as it was left.
    TRecordKeeper other(form_->Link());
    EXPECT_FALSE(other.RecordOnStart());
}

TEST_F(RecordE2E, AReopenedPortContinuesTheRecordAndAnotherDeviceIsAskedAbout)
{
    const char modeBefore = sim_->State().mode;
    Connect();
    const SessionRecord& record = keeper_->Record();
    Find<QComboBox>("sComboBox2")->setCurrentIndex(modeBefore == '1' ? 0 : 1);
    Click("sButton5");
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Режим работы установлен"), kGreen)) << Commands() << LogText();
    ASSERT_TRUE(WaitUntilIdle());
    auto* note = FindIn<QPlainTextEdit>(window_, "recordNote");
    note->setPlainText(QStringLiteral("Насос 2 не подключён"));
    const auto reopen = [&] {
        const int reads = CommandCount("!RZSc");
        Click("sButton1");  // "Пуск" again: the port closes and opens
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Connected(); }, 3000));
        sim_->SendProbe();
        // The initial reads again, the attached-device table the last of them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!RZSc") > reads; }, 8000)) << Commands();
        ASSERT_TRUE(WaitUntilIdle());
        QTest::qWait(20);
    };

    // The same device: the record goes on, the break marked, nothing asked.
    reopen();
    ASSERT_EQ(record.writes.size(), 1u);
    EXPECT_EQ(record.writes[0].outcome, WriteOutcome::Confirmed);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Насос 2 не подключён"));
    EXPECT_EQ(record.note, "Насос 2 не подключён");
    ASSERT_EQ(record.links.size(), 2u);
    EXPECT_EQ(record.links[1].kind, LinkEventKind::Restored);
    ASSERT_TRUE(record.initial.Group(SettingsGroupId::Mode).Field("mode"));
    EXPECT_EQ(*record.initial.Group(SettingsGroupId::Mode).Field("mode"), std::string(1, modeBefore));
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();

    // Other numbers on the port: asked, and "Нет" keeps the record.
    sim_->Update([](sim::DeviceState& s) { s.phones[0] = "8111111111111"; });
    reopen();
    ASSERT_EQ(alerts_.All().size(), 1);
    EXPECT_EQ(alerts_.All()[0].kind, AlertKind::Question);
    EXPECT_EQ(record.writes.size(), 1u);
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Насос 2 не подключён"));
}

TEST_F(RecordE2E, ANewRecordIsStartedOnlyWhenTheUserSaysSo)
{
    Connect();
    const SessionRecord& record = keeper_->Record();
    Click("sButton5");
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_FALSE(record.writes.empty());
    auto* note = FindIn<QPlainTextEdit>(window_, "recordNote");
    note->setPlainText(QStringLiteral("Датчик уровня заменён"));
    auto* fresh = FindIn<QPushButton>(window_, "recordNew");

    fresh->click();  // "Нет"
    EXPECT_EQ(alerts_.All().size(), 1);
    EXPECT_FALSE(record.writes.empty());
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Датчик уровня заменён"));

    alerts_.SetAnswer(true);
    fresh->click();
    EXPECT_TRUE(record.started);  // the port is open: the new record runs from now
    EXPECT_TRUE(record.writes.empty());
    EXPECT_TRUE(note->toPlainText().isEmpty());
    EXPECT_TRUE(record.note.empty());
}

TEST_F(RecordE2E, SavingOverAnExistingReportAsksAboutTheNameWithItsExtension)
{
    keeper_->Recorder().Start("/dev/ttyUSB0");
    window_->show();
    for (const auto& [button, suffix] : {std::pair{"recordSaveHtml", ".html"}, std::pair{"recordSavePdf", ".pdf"}}) {
        const QString path = dir_.filePath(QStringLiteral("report") + QString::fromLatin1(suffix));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old report");
        }
        SaveFileAnswer answer(dir_.filePath(QStringLiteral("report")));  // the extension left to the program
        alerts_.Clear();
        alerts_.SetAnswer(false);
        FindIn<QPushButton>(window_, button)->click();
        ASSERT_EQ(answer.Asked(), 1);
        ASSERT_EQ(alerts_.All().size(), 1) << button;
        EXPECT_EQ(alerts_.All()[0].kind, AlertKind::Question);
        EXPECT_TRUE(alerts_.Last().contains(QStringLiteral("report") + QString::fromLatin1(suffix)));
        EXPECT_EQ(ReadAll(path), QStringLiteral("old report")) << button;

        // Replaced by a new file renamed in its place, never rewritten where
        // it lies: a second name of the old file keeps the old report.
        const QString second = dir_.filePath(QStringLiteral("second name") + QString::fromLatin1(suffix));
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
        alerts_.SetAnswer(true);
        FindIn<QPushButton>(window_, button)->click();
        EXPECT_EQ(ReadAll(second), QStringLiteral("old report")) << button;
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.read(5).startsWith(suffix == std::string(".html") ? "<!DOC" : "%PDF-")) << button;
    }
    // Written through a file of its own and renamed: nothing else is left.
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("report*")}),
              QStringList({QStringLiteral("report.html"), QStringLiteral("report.pdf")}));
    window_->close();
}

}  // namespace
}  // namespace rzk::e2e
