// A settings window shown while another exchange waits for its answer (here
// a request the device does not answer) refreshes its telephone numbers once
// the link is free, not never; a port that closes meanwhile drops the refresh.
#include "ui/settings/well_window_fixture.h"

namespace rzk::test::wells {
namespace {

TEST_F(WellWindowTest, TheNumberRefreshWaitsForTheLinkToBeFree)
{
    struct Case {
        const char* what;
        bool closeMeanwhile;  // the port closes (and opens again) before the link is free
    };
    for (const Case c : {Case{"the port closes", true}, Case{"the wait ends", false}}) {
        SCOPED_TRACE(c.what);
        window->hide();
        // A request the device never answers holds the link.
        ASSERT_TRUE(link.SendRequest("!#MRN000u1"));
        EXPECT_EQ(NextCommand(), "!#MRN000u1");
        window->show();
        QTest::qWait(0);
        ExpectNothingSent();  // nothing while the link waits
        if (c.closeMeanwhile) {
            link.ClosePort();
            link.OpenPort();
            QTest::qWait(0);
            ExpectNothingSent();
            continue;
        }
        link.AnswerTimeOut();
        QTest::qWait(0);
        EXPECT_EQ(NextCommand(), "!RZSf");
        EXPECT_EQ(Shared().activeWindow, kMainWindow);
        EXPECT_EQ(link.State(), LinkState::Waiting);
        link.Device().SetNumber(0, QStringLiteral("9123456789"));
        EXPECT_EQ(Find<QLabel>("sLabel1")->text(), QStringLiteral("1)  9123456789"));
    }
}

}  // namespace
}  // namespace rzk::test::wells
