// A settings window shown while another exchange waits for its answer (here
// a device that does not answer the link's request) refreshes its telephone
// numbers once the link is free, not never; a port that closes meanwhile
// drops the refresh.
#include "link_probe.h"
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
        ASSERT_TRUE(form->Link().SendRequest("!#MRN000u1"));
        EXPECT_EQ(NextCommand(), "!#MRN000u1");
        window->show();
        EXPECT_EQ(device.ReadLine(300), "");  // nothing while the link waits
        if (c.closeMeanwhile) {
            form->Link().ClosePort();
            form->Link().OpenPort(device.Path());
            QTest::qWait(50);
            ExpectNothingSent();
            continue;
        }
        LinkProbe::AnswerTimerTimer(form->Link());  // the answer time has run out
        EXPECT_EQ(NextCommand(), "!RZSf");
        EXPECT_EQ(Shared().activeWindow, kMainWindow);
        EXPECT_EQ(form->Link().State(), LinkState::Waiting);
        device.Reply("RZSf8912345678910\r\r\r\r\r");
        EXPECT_TRUE(
            DeviceEnd::WaitFor([&] { return Find<QLabel>("sLabel1")->text() == QStringLiteral("1)  9123456789"); }));
    }
}

}  // namespace
}  // namespace rzk::test::wells
