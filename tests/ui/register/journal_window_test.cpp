// The device journal: found by site, two visits compared field by field, a
// visit's settings handed to the backup window, the rows saved as CSV, and a
// register that cannot be opened said so without a box.
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "register/register_fixture.h"
#include "ui/controls/alerts.h"
#include "ui/controls/save_file.h"
#include "ui/register/journal_window.h"

namespace rzk::test {
namespace {

class JournalWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config = SqliteRegisterConfig(dir.filePath(QStringLiteral("register.sqlite")));
        RegisterStore store;
        ASSERT_TRUE(store.Open(config)) << store.Error().toStdString();
        const QStringList phones{QStringLiteral("9161112233")};
        ASSERT_EQ(store.Add(Session(QStringLiteral("Насосная 1"), phones, QStringLiteral("v3.05"),
                                    QStringLiteral("2026-11-01 10:00:00"), "0")),
                  RegisterStore::Added::Stored);
        ASSERT_EQ(store.Add(Session(QStringLiteral("Насосная 1"), phones, QStringLiteral("v3.06"),
                                    QStringLiteral("2026-12-01 10:00:00"), "1")),
                  RegisterStore::Added::Stored);
        ASSERT_EQ(store.Add(Session(QStringLiteral("Насосная 2"), {QStringLiteral("9164445566")},
                                    QStringLiteral("v3.06"), QStringLiteral("2026-12-02 10:00:00"))),
                  RegisterStore::Added::Stored);
    }

    // Presses a button's handler and waits for the register's answer.
    template <typename F> void AskAndWait(TJournalWindow& window, F press)
    {
        QSignalSpy answered(&window, &TJournalWindow::AnswerShown);
        press();
        ASSERT_TRUE(answered.wait(10000)) << window.StatusText().toStdString();
    }

    AlertRecorder alerts;
    QTemporaryDir dir;
    RegisterConfig config;
};

TEST_F(JournalWindowTest, AVisitIsFoundComparedOpenedAndSaved)
{
    TJournalWindow window(config);
    window.findChild<QLineEdit*>(QStringLiteral("siteEdit"))->setText(QStringLiteral("насосная 1"));
    AskAndWait(window, [&] { window.FindClick(); });
    ASSERT_EQ(window.Rows().size(), 2);
    EXPECT_EQ(window.Rows()[0].version, QStringLiteral("v3.06"));  // newest first
    EXPECT_EQ(window.StatusText(), QStringLiteral("Сеансов: 2"));

    // The two visits: the mode changed between them, nothing else.
    window.SelectRows({0, 1});
    AskAndWait(window, [&] { window.CompareClick(); });
    const QString diff = window.CompareText();
    EXPECT_TRUE(diff.contains(QStringLiteral("mode"))) << diff.toStdString();
    EXPECT_FALSE(diff.contains(QStringLiteral("9161112233"))) << diff.toStdString();

    // The newer visit's settings go to the backup window.
    window.SelectRows({0});
    QSignalSpy opened(&window, &TJournalWindow::OpenSettings);
    AskAndWait(window, [&] { window.OpenClick(); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0][0].toString().contains(QStringLiteral("mode=1"))) << opened[0][0].toString().toStdString();
    EXPECT_TRUE(opened[0][1].toString().startsWith(QStringLiteral("Насосная 1, 01.12.2026")));

    // The rows shown, as CSV.
    const QString csvPath = dir.filePath(QStringLiteral("journal.csv"));
    {
        SaveFileAnswer answer(csvPath);
        window.ExportClick();
    }
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 3);  // the header and the two visits
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(JournalWindowTest, ARegisterThatCannotBeOpenedIsSaidSoInTheWindow)
{
    const QString broken = dir.filePath(QStringLiteral("broken.sqlite"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    TJournalWindow window(SqliteRegisterConfig(broken));
    AskAndWait(window, [&] { window.FindClick(); });
    EXPECT_TRUE(window.Rows().isEmpty());
    EXPECT_TRUE(window.StatusText().contains(QStringLiteral("повреждён"))) << window.StatusText().toStdString();
    EXPECT_TRUE(alerts.All().isEmpty());
}

}  // namespace
}  // namespace rzk::test
