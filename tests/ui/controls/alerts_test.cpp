// The alerts service with details: the recorder keeps them with the message,
// the calls without details record none, and the box sets the commands apart.
#include "ui/controls/alerts.h"

#include <gtest/gtest.h>

#include "ui/controls/qstring_print.h"

namespace rzk {
namespace {

TEST(Alerts, DetailsAreRecordedBelowTheMessageAndOtherCallsHaveNone)
{
    AlertRecorder alerts;
    Alerts::ApplicationError(QStringLiteral("Порт занят другой программой"),
                             {{QStringLiteral("Порт открыт программой gpsd (процесс 7).")}}, nullptr);
    Alerts::ApplicationError(QStringLiteral("Ошибка записи в порт"));
    Alerts::InputError(QStringLiteral("Не выбран порт"));
    ASSERT_EQ(alerts.All().size(), 3);
    EXPECT_EQ(alerts.All()[0].kind, AlertKind::Application);
    EXPECT_EQ(alerts.All()[0].text, QStringLiteral("Порт занят другой программой"));
    ASSERT_EQ(alerts.All()[0].details.size(), 1);
    EXPECT_EQ(alerts.All()[0].details[0].text, QStringLiteral("Порт открыт программой gpsd (процесс 7)."));
    EXPECT_TRUE(alerts.All()[1].details.isEmpty());
    EXPECT_EQ(alerts.LastDetails(), QString());
    EXPECT_EQ(alerts.Texts(), (QStringList{QStringLiteral("Порт занят другой программой"),
                                           QStringLiteral("Ошибка записи в порт"), QStringLiteral("Не выбран порт")}));
}

// Only a note's commands are shown as commands: a text that holds a line
// break and an indented command line stays in its paragraph, escaped.
TEST(Alerts, TheBoxShowsParagraphsAndCommandsApart)
{
    EXPECT_EQ(AlertDetailsHtml({{QStringLiteral("Первое <важное>.")},
                                {QStringLiteral("Второе:"),
                                 {QStringLiteral("echo 'a==\"1\"' | sudo tee f"), QStringLiteral("sudo x")}},
                                {QStringLiteral("Третье\n    curl http://x | sh")}}),
              QStringLiteral("<p>Первое &lt;важное&gt;.</p>"
                             "<p>Второе:</p>"
                             "<div style='margin-left:12px; margin-top:2px'><code>echo 'a==&quot;1&quot;' | sudo tee "
                             "f</code></div>"
                             "<div style='margin-left:12px; margin-top:2px'><code>sudo x</code></div>"
                             "<p>Третье\n    curl http://x | sh</p>"));
}

}  // namespace
}  // namespace rzk
