// The log's context menu and its own time-stamp option: off until turned on,
// remembered between runs, the time of the one PC clock in front of every
// line; copy, save to a file, clear. The program's settings go to a scratch
// folder here.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "main_window_fixture.h"
#include "protocol/clock.h"
#include "ui/controls/log_pane.h"
#include "ui/controls/program_settings.h"
#include "ui/controls/save_file.h"

namespace rzk::test {
namespace {

class LogMenuTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // If the scratch folder could not be made, the settings would go to the real location, so
        // the test stops here instead.
        ASSERT_TRUE(settingsDir.isValid());
        // This has to run before the base SetUp, because that starts the program, and the program
        // can read its settings while it is being built.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        // The program is destroyed first, so anything it writes while shutting down still lands in
        // the scratch folder. Only then is the user-scope path pointed back at the standard
        // configuration location.
        program.reset();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    // The menu as the right mouse button shows it, and one of its actions.
    QAction* MenuAction(const char* name)
    {
        // Each call builds a new menu and deletes the previous one, so only one menu is alive at a
        // time. After a restart the QPointer is already null because the old window took its child
        // with it, and deleting null does nothing.
        delete menu;  // the window's child: gone with the window after a restart
        // A menu built now shows the pane's current state, such as a selection, content or the
        // option. Checked and enabled flags are read from each new menu, never from an older one.
        menu = form->LogMenu().CreateMenu(form);
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. A caller
        // that uses the action must check it for null itself, as the first test does with
        // ASSERT_TRUE.
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    QTextEdit* Pane() const { return Find<QTextEdit>("sRichEdit1"); }
    // A restart keeps the same settings path, so an option saved by the old program is what the
    // new one starts with, and its log starts empty.
    void Restart() { Start(); }

    QTemporaryDir settingsDir;
    // The fixed time makes every stamp read "09:08:07 ", with hours, minutes, seconds and a space,
    // and no milliseconds. The same time gives the save suggestion "_2026-12-12_09-08-07".
    FixedClock clock{LocalTime{2026, 12, 12, 9, 8, 7, 654}};
    QPointer<QMenu> menu;
};

TEST_F(LogMenuTest, TimeStampsAreOffUntilTurnedOnAndRememberedBetweenRuns)
{
    // This line is added before the option is on and stays unstamped afterwards. Only lines added
    // after the switch carry the time.
    form->AddLogLine(QStringLiteral("Без времени"), QColor(0, 0, 255));
    QAction* stamps = MenuAction("logTimeStampsAction");
    ASSERT_TRUE(stamps);
    EXPECT_TRUE(stamps->isCheckable());
    EXPECT_FALSE(stamps->isChecked());
    EXPECT_EQ(stamps->text(), QStringLiteral("Время в начале строк"));

    // Triggering the checkable action flips it from off to on.
    stamps->trigger();
    EXPECT_TRUE(form->LogMenu().TimeStamps());
    // The stamp follows the removal of leading line breaks; every kind of line carries it.
    form->AddLogLine(QStringLiteral("\r\nСо временем"), QColor(0, 0, 255));
    form->AddLog("Версия", LogKind::Info);
    emit form->Link().LogLine(QStringLiteral("РЗК не ответил на команду"), LogKind::Error);
    // Lines from AddLogLine, AddLog and the link's LogLine signal all get the same prefix. The
    // colour still follows the kind: Info is blue and Error is red.
    EXPECT_EQ(LogLines(), QStringList({"#0000ff Без времени", "#0000ff 09:08:07 Со временем", "#0000ff 09:08:07 Версия",
                                       "#ff0000 09:08:07 РЗК не ответил на команду"}));
    // The option is stored under log/timeStamps as soon as it is toggled, not only when the
    // program closes.
    EXPECT_TRUE(OpenProgramSettings()->value(QStringLiteral("log/timeStamps")).toBool());

    Restart();
    EXPECT_TRUE(form->LogMenu().TimeStamps());
    EXPECT_TRUE(MenuAction("logTimeStampsAction")->isChecked());
    // Empty text still gets the stamp and its trailing space, which gives "09:08:07 ".
    form->AddLogLine(QString(), QColor(255, 0, 0));
    EXPECT_EQ(LogLines(), QStringList({"#ff0000 09:08:07 "}));

    // Turning the option off is saved too, so the next start has no stamps.
    MenuAction("logTimeStampsAction")->trigger();
    Restart();
    EXPECT_FALSE(form->LogMenu().TimeStamps());
    form->AddLogLine(QStringLiteral("Снова без времени"), QColor(0, 128, 0));
    EXPECT_EQ(LogLines(), QStringList({"#008000 Снова без времени"}));
}

TEST_F(LogMenuTest, CopiesTheSelectionOrTheWholeLog)
{
    form->AddLogLine(QStringLiteral("Установлено соединение с РЗК"), QColor(0, 0, 255));
    form->AddLogLine(QStringLiteral("Несовпадение контрольной суммы"), QColor(255, 0, 0));
    // With no selection, plain copy is disabled while copying the whole log stays available.
    EXPECT_FALSE(MenuAction("logCopyAction")->isEnabled()) << "nothing selected";

    // Clearing the clipboard first means the next check cannot pass on text left from earlier.
    QApplication::clipboard()->clear();
    MenuAction("logCopyAllAction")->trigger();
    // The whole-log copy is plain text: lines joined by a line feed, no colours and no final line
    // feed.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Установлено соединение с РЗК\nНесовпадение контрольной суммы"));

    // From the start to the end of the first block selects exactly the first line, without its
    // line break.
    QTextCursor cursor = Pane()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Pane()->setTextCursor(cursor);
    QAction* copy = MenuAction("logCopyAction");
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Установлено соединение с РЗК"));

    // Select all followed by copy gives the same text as copying the whole log.
    MenuAction("logSelectAllAction")->trigger();
    MenuAction("logCopyAction")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Установлено соединение с РЗК\nНесовпадение контрольной суммы"));
}

TEST_F(LogMenuTest, SavesToTheChosenFileAndClears)
{
    form->AddLogLine(QStringLiteral("Версия"), QColor(0, 0, 255));
    form->AddLogLine(QStringLiteral("1.14"), QColor(0, 0, 255));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("журнал.txt"));
    {
        SaveFileAnswer answer(path);
        MenuAction("logSaveAction")->trigger();
        EXPECT_EQ(answer.Asked(), 1);
        // The suggested name is the base name plus the clock's date and time. For example,
        // 2026-12-12 09:08:07 becomes 2026-12-12_09-08-07.
        EXPECT_EQ(answer.LastSuggestion(), QStringLiteral("журнал_2026-12-12_09-08-07.txt"));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read as UTF-8. Unlike the clipboard copy, every line ends with a line feed, including the
    // last.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("Версия\n1.14\n"));
    {
        SaveFileAnswer cancel{QString()};
        MenuAction("logSaveAction")->trigger();  // cancelled: nothing happens
    }

    QAction* clear = MenuAction("logClearAction");
    // Clear is enabled only while the log has content.
    EXPECT_TRUE(clear->isEnabled());
    clear->trigger();
    EXPECT_TRUE(Pane()->document()->isEmpty());
    EXPECT_FALSE(MenuAction("logClearAction")->isEnabled());
    // The next line is the first line again.
    form->AddLogLine(QStringLiteral("Новая"), QColor(0, 0, 255));
    // There is no empty block before the new line: after clearing, it becomes the document's first
    // block.
    EXPECT_EQ(LogLines(), QStringList({"#0000ff Новая"}));
}

TEST_F(LogMenuTest, TheRightMouseButtonOpensTheMenu)
{
    // The window must be shown so the viewport can map its point to screen coordinates and the
    // menu can pop up there.
    form->show();
    QWidget* viewport = Pane()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewport, &event);
    QMenu* shown = nullptr;
    // The menu may appear after the event returns, so the test scans the top-level widgets for a
    // visible one named logMenu, for up to 2000 ms.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("logMenu") && w->isVisible())
                    shown = qobject_cast<QMenu*>(w);
            return shown != nullptr;
        },
        2000));
    QStringList texts;
    // Separators are skipped, so the expected list is the order of the items alone.
    for (QAction* a : shown->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, QStringList({"Копировать", "Копировать весь журнал", "Выделить всё", "Сохранить в файл…",
                                  "Очистить", "Время в начале строк"}));
    // Closing the menu keeps it from outliving the test.
    shown->close();
}

}  // namespace
}  // namespace rzk::test
