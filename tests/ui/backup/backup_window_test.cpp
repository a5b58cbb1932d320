// The backup window with a saved file and no simulator: what "Открыть файл"
// refuses to read, how a file's texts and values are shown, and the one
// question before "Записать выбранное" sends anything.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/rzk_link.h"
#include "link/wire_text.h"
#include "protocol/field_rules.h"
#include "protocol/frame.h"
#include "ui/backup/backup_tree.h"
#include "ui/backup/backup_window.h"
#include "ui/controls/alerts.h"
#include "ui/controls/qstring_print.h"
#include "ui/main/device_end.h"

namespace rzk {
namespace {

using Id = SettingsGroupId;

// Marks the snapshot's group as read and replaces its fields, so a file saved from the snapshot
// carries exactly these values for that group.
SettingsGroup& Read(SettingsSnapshot& copy, Id id, std::vector<SettingsField> fields)
{
    SettingsGroup& group = copy.Group(id);
    group.state = GroupState::Read;
    group.fields = std::move(fields);
    return group;
}

// The link is declared before the window, so it is built first and destroyed last; the window
// holds it by reference for its whole life, and the recorder catches every message box the window
// raises.
class BackupWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString PathOf(const QString& name) const { return dir.filePath(name); }

    // Writes the snapshot in the settings-file format with the Windows-1251 charset into the
    // temporary folder. A failed open is recorded as a test failure, but the path is still
    // returned. The data reaches the disk when `file` is destroyed on return.
    QString Save(const SettingsSnapshot& copy, const QString& name = QStringLiteral("копия.rzk"))
    {
        const std::string text = WriteSettingsFile(copy, Windows1251Charset());
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        return file.fileName();
    }

    // A field's row under its group's row.
    QTreeWidgetItem* Row(Id id, const char* field) const
    {
        // Searches only the direct children of the group's row, by the text in the name column; a
        // missing group or field fails the test and yields null, so callers check before use.
        QTreeWidgetItem* group = window.GroupItem(id);
        for (int i = 0; group && i < group->childCount(); ++i)
            if (group->child(i)->text(kName) == QLatin1String(field))
                return group->child(i);
        ADD_FAILURE() << "no row " << field;
        return nullptr;
    }

    QTemporaryDir dir;
    AlertRecorder alerts;
    RzkLink link;
    TBackupWindow window{link};
};

// Opens a FIFO for writing if the window still waits on it after a while, so
// that a window that blocks in opening it fails the test instead of hanging.
class FifoRescue {
public:
    // The thread waits up to 3 s for the owner's scope to end. A non-blocking write open of a FIFO
    // fails at once when no reader waits, so the late open only matters when the window is stuck
    // opening the FIFO for reading; that open then completes and the test can fail instead of
    // hanging.
    explicit FifoRescue(QString path) : path_(QFile::encodeName(path))
    {
        thread_ = std::thread([this] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!done_ && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done_)
                return;
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
    }
    // done_ is set before the join, so the thread returns at its next 10 ms check rather than
    // running out its 3 s.
    ~FifoRescue()
    {
        done_ = true;
        thread_.join();
    }

private:
    QByteArray path_;
    // Atomic because the test thread writes it while the rescue thread polls it.
    std::atomic<bool> done_{false};
    // Declared last so that path_ and done_ are already built when the thread starts reading them.
    std::thread thread_;
};

// Each case first opens a good file, so a refusal must also drop the file that was open before.
TEST_F(BackupWindowTest, OpenRefusesWhatIsNotASmallRegularFileWithoutReadingIt)
{
    SettingsSnapshot copy;
    Read(copy, Id::Mode, {{"mode", "0"}});
    const QString good = Save(copy);

    const QString fifo = PathOf(QStringLiteral("канал.rzk"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = PathOf(QStringLiteral("нули.rzk"));
    // A link to a device whose reads never end: reading it first would never finish or would pass
    // the size limit.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString fifoLink = PathOf(QStringLiteral("ссылка.rzk"));
    // The link is judged by what it points to, so its reason matches the FIFO's.
    ASSERT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(fifoLink).constData()), 0);
    const QString folder = PathOf(QStringLiteral("папка.rzk"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A megabyte and a byte of nothing (sparse, takes no room).
    const QString big = PathOf(QStringLiteral("большой.rzk"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past the 1 MB limit, so the size check is met exactly at its edge.
        ASSERT_TRUE(file.resize(1024 * 1024 + 1));
    }

    struct Case {
        QString path;
        QString name;
        QString reason;
    };
    const Case cases[] = {
        {fifo, QStringLiteral("канал.rzk"), QStringLiteral("это именованный канал, а не файл настроек")},
        {fifoLink, QStringLiteral("ссылка.rzk"), QStringLiteral("это именованный канал, а не файл настроек")},
        {zero, QStringLiteral("нули.rzk"), QStringLiteral("это устройство, а не файл настроек")},
        {folder, QStringLiteral("папка.rzk"), QStringLiteral("это папка, а не файл настроек")},
        {big, QStringLiteral("большой.rzk"), QStringLiteral("он больше 1 МБ")},
        {PathOf(QStringLiteral("нет.rzk")), QStringLiteral("нет.rzk"), QStringLiteral("файл не найден")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(window.OpenFile(good));
        alerts.Clear();
        {
            // Scoped so the rescue thread is joined before the alerts are checked.
            const FifoRescue rescue(fifo);
            EXPECT_FALSE(window.OpenFile(c.path));
        }
        // Exactly one input-error alert per refusal, naming the file and its reason; the result
        // label repeats it word for word.
        ASSERT_EQ(alerts.All().size(), 1);
        EXPECT_EQ(alerts.All()[0].kind, AlertKind::InputError);
        EXPECT_TRUE(alerts.Last().contains(c.name)) << alerts.Last().toStdString();
        EXPECT_TRUE(alerts.Last().contains(c.reason)) << alerts.Last().toStdString();
        EXPECT_EQ(window.resultLabel->text(), alerts.Last());
        // Nothing is left to write from.
        EXPECT_FALSE(window.File().has_value());
        EXPECT_EQ(window.fileLabel->text(), QStringLiteral("Файл не открыт"));
    }
}

TEST_F(BackupWindowTest, TheFilesTextsAreShownAsTheyAreNeverAsMarkup)
{
    SettingsSnapshot copy;
    // Strings that would render as an image or big green text if a label read them as markup.
    copy.saved = "<img src=/usr/share/icons/hicolor/48x48/apps/x.png>";
    copy.device = "<font size=6 color=green>OK</font>";
    Read(copy, Id::Ftp, {{"host", ToWire(QStringLiteral("<b>сервер</b>"))}});
    ASSERT_TRUE(window.OpenFile(Save(copy, QStringLiteral("<u>копия.rzk"))));
    for (const QLabel* label : {window.fileLabel, window.progressLabel, window.resultLabel})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    EXPECT_TRUE(window.fileLabel->text().contains(QStringLiteral("<u>копия.rzk, сохранён <img src=")))
        << window.fileLabel->text().toStdString();
    EXPECT_TRUE(window.fileLabel->text().contains(QStringLiteral("<font size=6 color=green>OK</font>")));
    // A tooltip takes markup: the value's is escaped, so it shows as it is.
    const QTreeWidgetItem* host = Row(Id::Ftp, "host");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->text(kFileValue), QStringLiteral("<b>сервер</b>"));
    // The cell shows the raw text, while the tooltip, which is taken as markup, holds it escaped
    // so it displays the same.
    EXPECT_TRUE(host->toolTip(kFileValue).contains(QStringLiteral("&lt;b&gt;сервер&lt;/b&gt;")))
        << host->toolTip(kFileValue).toStdString();
    EXPECT_TRUE(window.fileLabel->toolTip().contains(QStringLiteral("&lt;u&gt;копия.rzk")))
        << window.fileLabel->toolTip().toStdString();

    // A file refused for a group it names: the name stays words.
    QFile file(PathOf(QStringLiteral("чужой.rzk")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A hand-made file whose group name is markup; the refusal quotes the name in «» as plain
    // text.
    file.write("progrzk-settings 1\n[<font size=6 color=green>OK</font>] read\n[end]\n");
    file.close();
    EXPECT_FALSE(window.OpenFile(file.fileName()));
    EXPECT_TRUE(window.resultLabel->text().contains(QStringLiteral("«<font size=6 color=green>OK</font>»")))
        << window.resultLabel->text().toStdString();
    EXPECT_EQ(window.resultLabel->textFormat(), Qt::PlainText);
}

TEST_F(BackupWindowTest, ALongValueIsCutWithAnEllipsisInItsCell)
{
    SettingsSnapshot copy;
    // The longest folder the device keeps: past the cell's bound, within the field's.
    const std::string longName(FieldMaxBytes(Id::Ftp, "folder"), 'a');
    ASSERT_GT(longName.size(), static_cast<std::size_t>(kShownValueChars));
    Read(copy, Id::Ftp, {{"folder", longName}, {"port", "21"}});
    ASSERT_TRUE(window.OpenFile(Save(copy)));
    const QTreeWidgetItem* name = Row(Id::Ftp, "folder");
    ASSERT_NE(name, nullptr);
    // The cell keeps kShownValueChars characters and adds one U+2026 ellipsis; the tooltip is
    // bounded too, but with its own limit.
    EXPECT_EQ(name->text(kFileValue), QString(kShownValueChars, QLatin1Char('a')) + QChar(0x2026));
    EXPECT_LT(name->toolTip(kFileValue).size(), kToolTipValueChars + 100);
    EXPECT_EQ(Row(Id::Ftp, "port")->text(kFileValue), QStringLiteral("21"));
    // The whole value is kept for writing.
    EXPECT_EQ(*window.File()->Group(Id::Ftp).Field("folder"), longName);
}

TEST_F(BackupWindowTest, AValueTheFieldRulesRefuseIsMarkedNotWritable)
{
    SettingsSnapshot copy;
    // A line feed inside a value is what the field rules refuse; "0100" below passes and serves as
    // the control.
    Read(copy, Id::Mode, {{"mode", "\n"}});
    Read(copy, Id::TransferModes, {{"modes", "0100"}});
    ASSERT_TRUE(window.OpenFile(Save(copy)));

    const QTreeWidgetItem* mode = Row(Id::Mode, "mode");
    ASSERT_NE(mode, nullptr);
    // The row verdict gives the reason alone, and the group row's verdict adds the field's name.
    EXPECT_EQ(mode->text(kVerdict), QStringLiteral("не записать: содержит перевод строки"));
    EXPECT_TRUE(mode->font(kFileValue).strikeOut());
    EXPECT_TRUE(mode->toolTip(kFileValue).contains(QStringLiteral("Не будет записано в РЗК: содержит перевод строки")))
        << mode->toolTip(kFileValue).toStdString();
    EXPECT_EQ(window.GroupItem(Id::Mode)->text(kVerdict),
              QStringLiteral("не записать: поле «mode» — содержит перевод строки"));

    const QTreeWidgetItem* modes = Row(Id::TransferModes, "modes");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->text(kVerdict), QString());
    EXPECT_FALSE(modes->font(kFileValue).strikeOut());
    EXPECT_EQ(window.GroupItem(Id::TransferModes)->text(kVerdict), QString());
}

TEST_F(BackupWindowTest, TheWriteNamesItsGroupsAsksOnceAndNoSendsNothing)
{
    // The other end of the port, so a test can see whether anything was sent.
    test::DeviceEnd device;
    ASSERT_TRUE(device.Ok());
    link.OpenPort(device.Path());
    ASSERT_EQ(link.State(), LinkState::Idle);
    SettingsSnapshot copy;
    Read(copy, Id::Mode, {{"mode", "1"}});
    // The CR LF in the host makes the FTP group unwritable, so the question must list it apart
    // from the other two.
    Read(copy, Id::Ftp, {{"host", "a\r\nb"}});
    Read(copy, Id::TransferModes, {{"modes", "0100"}});
    ASSERT_TRUE(window.OpenFile(Save(copy)));
    for (const Id id : {Id::Mode, Id::Ftp, Id::TransferModes})
        window.SetTicked(id, true);

    alerts.Clear();
    // The first press is answered "no": the question is asked once, no session starts, nothing
    // reaches the port within 300 ms, and the result label says so.
    alerts.SetAnswer(false);
    window.WriteClick();
    ASSERT_EQ(alerts.All().size(), 1);
    EXPECT_EQ(alerts.All()[0].kind, AlertKind::Question);
    // Writable groups are listed by their shown names, and each group that will not be written is
    // listed with the field and the reason.
    EXPECT_EQ(alerts.Last(), QStringLiteral("Записать в РЗК группы настроек из файла копия.rzk?\n\n"
                                            "    Режим работы\n"
                                            "    Режимы передачи\n\n"
                                            "Не будут записаны (значения не проходят проверку):\n"
                                            "    «Параметры FTP»: поле «host» — содержит перевод строки\n\n"
                                            "Каждая группа после записи будет прочитана обратно и сверена с файлом."));
    EXPECT_FALSE(window.Session().Running());
    EXPECT_EQ(device.ReadLine(300), "");
    EXPECT_EQ(window.resultLabel->text(), QStringLiteral("Запись отменена: в РЗК ничего не отправлено."));

    alerts.SetAnswer(true);
    window.WriteClick();
    // The second press asks again rather than reusing the earlier answer.
    EXPECT_EQ(alerts.All().size(), 2);  // asked once for this press too
    // After a "yes", the first line on the wire is this framed command.
    EXPECT_EQ(device.ReadLine(), test::Framed("!RZSR1"));
    // Cancels the session and closes the port so nothing is left running against the device end
    // when it is destroyed.
    window.CancelClick();
    link.ClosePort();
}

}  // namespace
}  // namespace rzk
