// «Настройки журнала»: what is saved is what the headless program reads; a
// server address the program cannot read, or a settings file that may not be
// touched, is said in a box and nothing is saved.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ui/controls/alerts.h"
#include "ui/register/register_settings_window.h"
#include "ui/register/register_status.h"

namespace rzk::test {
namespace {

// The window is checked in two halves: every refused address raises one box, announces nothing and
// writes no file; then a good save writes trimmed values and announces exactly what is read back.
TEST(RegisterSettingsWindow, SavesWhatTheProgramCanUse_RefusesTheRest)
{
    // The temporary directory starts empty and is removed at the end, so program.conf exists only
    // if a save wrote it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("program.conf"));
    // Gathers the boxes the window raises, so each save can be checked for the one message it
    // showed.
    AlertRecorder alerts;
    TRegisterSettingsWindow window(path);
    // Counts Changed; the single accepted save below must emit once, carrying the settings it
    // wrote.
    QSignalSpy changed(&window, &TRegisterSettingsWindow::Changed);
    // Defaults for a settings file that does not exist yet: recording on, the file store chosen.
    EXPECT_TRUE(window.recordCheck->isChecked());
    EXPECT_TRUE(window.fileRadio->isChecked());

    // The server store is chosen, so every save below checks the address.
    window.serverRadio->setChecked(true);
    struct Refused {
        const char* uri;
        const char* says;
    };
    // Refused: an empty address, a scheme other than postgresql (the box names the expected
    // prefix) and a port that is no number (the box names the port).
    for (const Refused& c :
         {Refused{"", "Укажите адрес сервера журнала."}, Refused{"mysql://rzk@server/reg", "postgresql://"},
          Refused{"postgresql://rzk@server:порт/reg", "порт"}}) {
        // Cleared per address, so the single box counted belongs to that address.
        alerts.Clear();
        window.uriEdit->setText(QString::fromUtf8(c.uri));
        window.SaveClick();
        ASSERT_EQ(alerts.All().size(), 1) << c.uri;
        EXPECT_TRUE(alerts.Last().contains(QString::fromUtf8(c.says))) << alerts.Last().toStdString();
    }
    // None of the refused saves announced a change or created the file.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFile::exists(path));

    alerts.Clear();
    // Inner runs of spaces shrink to one and the ends are trimmed: "  Петров   П. " is saved as
    // "Петров П.".
    window.engineerEdit->setText(QStringLiteral("  Петров   П. "));
    window.uriEdit->setText(QStringLiteral(" postgresql://rzk@/reg?host=/run/postgresql "));
    // Off, unlike the default, so reading false back proves it was written.
    window.recordCheck->setChecked(false);
    window.SaveClick();
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
    ASSERT_EQ(changed.count(), 1);
    // Read back from disk, so the comparison is with the file, not with the window's fields.
    const RegisterSettings saved = LoadRegisterSettings(path);
    EXPECT_EQ(saved, changed.first().first().value<RegisterSettings>());
    EXPECT_FALSE(saved.record);
    EXPECT_EQ(saved.engineer, QStringLiteral("Петров П."));
    EXPECT_EQ(saved.uri, QStringLiteral("postgresql://rzk@/reg?host=/run/postgresql"));
    // The saved address has an empty host part; the host comes from its host= parameter, a socket
    // directory.
    ASSERT_TRUE(RegisterConfigOf(saved).ok);
    EXPECT_EQ(RegisterConfigOf(saved).config.host, QStringLiteral("/run/postgresql"));
}

TEST(RegisterSettingsWindow, ASettingsFileThatIsAFifoIsNeitherReadNorWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("program.conf"));
    // A named pipe with owner read and write stands where the settings file would be; 0 means it
    // was made.
    ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    AlertRecorder alerts;
    TRegisterSettingsWindow window(path);  // would hang on reading a FIFO
    EXPECT_TRUE(window.noteLabel->text().contains(QStringLiteral("не обычный файл")))
        << window.noteLabel->text().toStdString();
    window.SaveClick();
    ASSERT_EQ(alerts.All().size(), 1);
    EXPECT_TRUE(alerts.Last().contains(QStringLiteral("не обычный файл")));
    // Remembering and recalling a site through the same path refuse as well, both returning false.
    EXPECT_FALSE(RememberSite(SiteMemoryKey({QStringLiteral("9161234567")}, {}), QStringLiteral("Насосная"), path));
    EXPECT_FALSE(RememberedSite(SiteMemoryKey({QStringLiteral("9161234567")}, {}), path));
}

// Russian plural: 1 and 21 take "сеанс", 2, 4 and 22 "сеанса", the rest "сеансов"; 11, 14 and 112
// show that the teens take "сеансов" whatever their last digit.
TEST(RegisterStatus, CountsSessionsInRussian)
{
    const std::pair<int, const char*> cases[] = {{1, "1 сеанс"},   {2, "2 сеанса"},    {4, "4 сеанса"},
                                                 {5, "5 сеансов"}, {11, "11 сеансов"}, {14, "14 сеансов"},
                                                 {21, "21 сеанс"}, {22, "22 сеанса"},  {112, "112 сеансов"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(SessionsText(count), QString::fromUtf8(text)) << count;
}

}  // namespace
}  // namespace rzk::test
