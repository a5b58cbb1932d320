// The device goes away while the port is open (unplugged, powered off): the
// program closes the port, says so, frees the buttons of a request that can no
// longer be answered, and "Пуск" connects again once the device is back.
#include "e2e/program_fixture.h"
#include "link_probe.h"

namespace rzk::e2e {
namespace {

TEST_F(ProgramTest, DeviceLostWhileConnectedClosesThePortAndPuskConnectsAgain)
{
    Connect(LinkPath());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(LampColor(), kLampGreen);

    // A request is waiting for its answer when the device goes.
    sim_->SetPace(1);
    Click("sButton16");  // "Уст. время"
    ASSERT_TRUE(WaitForCommand("!RZCD"));
    ASSERT_EQ(form_->Link().State(), LinkState::Waiting);
    sim_->Stop();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->Link().IsOpen(); }, 5000));
    EXPECT_EQ(form_->Link().State(), LinkState::Lost);
    EXPECT_EQ(LampColor(), kRed);
    EXPECT_EQ(StatusText(), QStringLiteral("  Порт закрыт"));
    int lostLines = 0;
    for (const auto& e : Log())
        lostLines += e.text.startsWith(QStringLiteral("Связь с портом")) && e.color.rgb() == kRed;
    EXPECT_EQ(lostLines, 1) << LogText();
    // Nothing is waiting any more.
    EXPECT_FALSE(LinkProbe::AnswerTimer(form_->Link())->isActive());
    EXPECT_EQ(SendingButtons(false), "");

    // The device is back under the same name: "Пуск" as the user would.
    sim_->SetPace(0);
    sim_->Start();
    const int handshakes = sim_->Handshakes();
    Click("sButton1");
    ASSERT_TRUE(form_->Link().IsOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Connected(); }, 3000));
    sim_->SendProbe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Handshakes() > handshakes; }, 5000));
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Установлено соединение с РЗК"), kBlue));
    EXPECT_TRUE(WaitUntilIdle());
    EXPECT_EQ(LampColor(), kLampGreen);
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("  Порт открыт.  ") + LinkPath())) << StatusText().toStdString();
    EXPECT_EQ(LastDeviceRow(), 2);
}

}  // namespace
}  // namespace rzk::e2e
