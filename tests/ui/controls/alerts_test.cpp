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
                             QStringLiteral("Порт открыт программой gpsd (процесс 7)."), nullptr);
    Alerts::ApplicationError(QStringLiteral("Ошибка записи в порт"));
    Alerts::InputError(QStringLiteral("Не выбран порт"));
    ASSERT_EQ(alerts.All().size(), 3);
    EXPECT_EQ(alerts.All()[0].kind, AlertKind::Application);
    EXPECT_EQ(alerts.All()[0].text, QStringLiteral("Порт занят другой программой"));
    EXPECT_EQ(alerts.All()[0].details, QStringLiteral("Порт открыт программой gpsd (процесс 7)."));
    EXPECT_EQ(alerts.All()[1].details, QString());
    EXPECT_EQ(alerts.LastDetails(), QString());
    EXPECT_EQ(alerts.Texts(), (QStringList{QStringLiteral("Порт занят другой программой"),
                                           QStringLiteral("Ошибка записи в порт"), QStringLiteral("Не выбран порт")}));
}

TEST(Alerts, TheBoxShowsParagraphsAndCommandsApart)
{
    EXPECT_EQ(
        AlertDetailsHtml(QStringLiteral("Первое <важное>.\n\nВторое:\n    echo 'a==\"1\"' | sudo tee f\n    sudo x")),
        QStringLiteral("<p>Первое &lt;важное&gt;.</p>"
                       "<p>Второе:</p>"
                       "<div style='margin-left:12px; margin-top:2px'><code>echo 'a==&quot;1&quot;' | sudo tee "
                       "f</code></div>"
                       "<div style='margin-left:12px; margin-top:2px'><code>sudo x</code></div>"));
}

}  // namespace
}  // namespace rzk
