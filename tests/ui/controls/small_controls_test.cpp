/*
 * Checks three small controls. TStatusLamp is a 15-pixel lamp drawn as a filled circle of its
 * colour. TsGroupBox has a bold title while its children keep the group font, and it draws its
 * frame without loading Qt picture plugins. AppendLogLine adds a text to a QTextEdit log as lines
 * in a given colour and font. The controls are rendered to a QImage or shown on screen, so that
 * pixels, fonts and scroll positions can be read back.
 */
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "ui/controls/group_box.h"
#include "ui/controls/log_pane.h"
#include "ui/controls/qstring_print.h"
#include "ui/controls/status_lamp.h"

namespace rzk {
namespace {

TEST(StatusLamp, IsAFilledCircleOfItsColour)
{
    TStatusLamp lamp;
    EXPECT_EQ(lamp.size(), QSize(15, 15));
    lamp.SetColor(QColor(255, 0, 0));
    EXPECT_EQ(lamp.Color(), QColor(255, 0, 0));
    lamp.SetColor(QColor(0, 255, 0));
    EXPECT_EQ(lamp.Color(), QColor(0, 255, 0));

    // The image starts transparent and render gets only DrawChildren, without
    // DrawWindowBackground, so a pixel changes only where the lamp paints. The centre (7, 7)
    // carries the colour and the corner (0, 0) stays fully transparent.
    QImage image(lamp.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    lamp.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(QColor(image.pixel(7, 7)), QColor(0, 255, 0));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // outside the circle
}

TEST(GroupBox, TitleIsBoldWhileTheControlsKeepTheGroupFont)
{
    TsGroupBox group("Порт");
    QFont verdana("Verdana");
    verdana.setPixelSize(13);
    group.setFont(verdana);
    // The label is a child of the group, so it inherits the group's 13-pixel Verdana; only
    // TitleFont adds bold.
    auto* label = new QLabel("Передача при", &group);
    EXPECT_TRUE(group.TitleFont().bold());
    EXPECT_EQ(group.TitleFont().pixelSize(), 13);
    EXPECT_FALSE(label->font().bold());
    EXPECT_EQ(label->font().pixelSize(), 13);
    group.resize(200, 60);
    QImage image(group.size(), QImage::Format_ARGB32);
    group.render(&image);  // paints without trouble
}

// The group's frame picture is read as the PNG it is: drawing a group loads
// none of the machine's picture plugins (JPEG, GIF, icons...), which cost
// start-up time and memory.
TEST(GroupBox, DrawsItsFrameWithoutLoadingPicturePlugins)
{
    // Reads the process memory map, so the check works only on Linux. Where the map cannot be
    // opened it counts as loaded, and the test then skips.
    const auto picturePluginLoaded = [] {
        QFile maps("/proc/self/maps");
        return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("/imageformats/");
    };
    // A test run earlier in the same process may already have loaded a plugin, which would make
    // the final check meaningless.
    if (picturePluginLoaded())
        GTEST_SKIP() << "a picture plugin was loaded before this test (run it alone)";
    TsGroupBox group("Порт");
    group.resize(200, 60);
    QImage image(group.size(), QImage::Format_ARGB32);
    group.render(&image);
    EXPECT_FALSE(picturePluginLoaded());
}

class LogPane : public ::testing::Test {
protected:
    QStringList Lines() const { return pane.toPlainText().split(QChar('\n')); }
    QTextCharFormat FormatOfLine(int n) const
    {
        // The format is taken from the first fragment of line n.
        const QTextBlock block = pane.document()->findBlockByNumber(n);
        return block.begin().fragment().charFormat();
    }
    QTextEdit pane;
    const QColor red{255, 0, 0};
    const QColor green{0, 128, 0};
    const QColor blue{0, 0, 255};
};

TEST_F(LogPane, EachTextIsOneLineInItsColourAndFont)
{
    AppendLogLine(&pane, "Установлено соединение с РЗК", blue);
    AppendLogLine(&pane, "Номера телефонов установлены", green);
    AppendLogLine(&pane, "Несовпадение контрольной суммы", red);
    EXPECT_EQ(Lines(), QStringList({"Установлено соединение с РЗК", "Номера телефонов установлены",
                                    "Несовпадение контрольной суммы"}));
    const QColor colours[] = {blue, green, red};
    for (int i = 0; i < 3; ++i) {
        // Each appended line carries its own colour and a 10-point Verdana in its character
        // format.
        const QTextCharFormat f = FormatOfLine(i);
        EXPECT_EQ(f.foreground().color(), colours[i]) << i;
        EXPECT_EQ(f.fontPointSize(), 10.0) << i;
        EXPECT_EQ(f.fontFamilies().toStringList(), QStringList({"Verdana"})) << i;
    }
}

TEST_F(LogPane, LeadingLineBreaksAreRemovedAndEmptyTextsAddEmptyLines)
{
    // Leading \r\n pairs are stripped from a text. An empty text adds one empty line, and so does
    // a lone \n. A \r\n inside a text splits it into two lines of the same colour.
    AppendLogLine(&pane, "\r\n\r\nПервая", blue);
    AppendLogLine(&pane, "", blue);
    AppendLogLine(&pane, "\n", blue);
    AppendLogLine(&pane, "Вторая\r\nстрока", red);
    EXPECT_EQ(Lines(), QStringList({"Первая", "", "", "Вторая", "строка"}));
    EXPECT_EQ(FormatOfLine(4).foreground().color(), red);
}

TEST_F(LogPane, AnEmptyFirstLineCounts)
{
    // An empty first text still takes the first line, so the next text goes on the second.
    AppendLogLine(&pane, "", blue);
    AppendLogLine(&pane, "x", blue);
    EXPECT_EQ(Lines(), QStringList({"", "x"}));
    // After the log is emptied the next line is the first again.
    pane.clear();
    AppendLogLine(&pane, "y", blue);
    EXPECT_EQ(Lines(), QStringList({"y"}));
}

TEST_F(LogPane, TextIsShownLiterally)
{
    // Tags and entities are not interpreted: the text comes back exactly as given.
    AppendLogLine(&pane, "<b>$RZf&amp;</b>", red);
    EXPECT_EQ(pane.toPlainText(), "<b>$RZf&amp;</b>");
}

TEST_F(LogPane, NewestLineIsScrolledIntoView)
{
    pane.resize(300, 80);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // The cursor is put at the start first, so the later check that it sits at the end shows the
    // appends moved it there.
    pane.moveCursor(QTextCursor::Start);
    for (int i = 0; i < 60; ++i)
        AppendLogLine(&pane, QStringLiteral("строка %1").arg(i), blue);
    QScrollBar* bar = pane.verticalScrollBar();
    // Sixty lines in an 80-pixel pane must overflow, or the scroll checks below would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(pane.textCursor().atEnd());
    // The last line lies inside the visible part of the pane.
    EXPECT_TRUE(pane.viewport()->rect().contains(pane.cursorRect()));
}

TEST_F(LogPane, NullPaneIsIgnored)
{
    // A null pane must be accepted without a crash; the test checks nothing else.
    AppendLogLine(nullptr, "x", red);
}

}  // namespace
}  // namespace rzk
