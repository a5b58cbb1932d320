// The RZK65 test window against the simulated device: the poll while the
// window is shown, the readings it brings, a key press at the next tick.
#include <QLineEdit>
#include <QProgressBar>

#include "program_fixture.h"
#include "ui/settings/rzk65/test_window.h"

namespace rzk::e2e {
namespace {

// Each test takes the program's test window in SetUp and hides it in TearDown, so its poll stops
// before the program fixture tears down.
class TestWindowE2E : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        form2_ = &program_->TestWindow();
    }
    void TearDown() override
    {
        form2_->hide();
        ProgramTest::TearDown();
    }
    // These lookups search only the test window's children.
    QString Text(const char* name) const { return FindIn<QLineEdit>(form2_, name)->text(); }
    QString Label(const char* name) const { return FindIn<QLabel>(form2_, name)->text(); }
    QRgb Lamp(const char* name) const { return FindIn<TStatusLamp>(form2_, name)->Color().rgb(); }

    // Null until SetUp, and never deleted by the fixture.
    TForm2* form2_ = nullptr;
};

TEST_F(TestWindowE2E, PollsWhileShownAndShowsTheDevice)
{
    // The simulator state is set before Connect, so the first status replies already carry these
    // values.
    sim_->Update([](sim::DeviceState& s) {
        s.power = '1';
        s.signal = "17";
        s.analog[0].reading = "M012.34";
        s.discreteInputs = "01011";
    });
    Connect();
    // Counting from before show, two new status requests show that the poll repeats rather than
    // sending one request when the window appears.
    const int before = CommandCount("!RZST");
    form2_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!RZST") >= before + 2; }, 8000)) << Commands();
    // The reply comes after the request, so the test waits for the edit to fill before checking
    // any field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Text("sEdit3").isEmpty(); }, 5000));
    EXPECT_EQ(Text("sEdit3"), QStringLiteral("12.34"));
    EXPECT_EQ(Text("sEdit5"), QStringLiteral("Выше максимального"));
    EXPECT_EQ(Text("sEdit1"), QStringLiteral("Замкнут"));
    EXPECT_EQ(Text("sEdit2"), QStringLiteral("Разомкнут"));
    EXPECT_EQ(Lamp("Shape1"), qRgb(0, 255, 0));
    EXPECT_EQ(Lamp("Shape2"), qRgb(255, 0, 0));
    EXPECT_EQ(FindIn<QProgressBar>(form2_, "sGauge1")->value(), 17);
    EXPECT_FALSE(Label("sLabel4").isEmpty());
    // The channel keeps the shown reading as the number 12.34.
    EXPECT_DOUBLE_EQ(form2_->Channels()[0].current, 12.34);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();

    // Hidden, the poll stops.
    form2_->hide();
    // The count is taken after hide; after 2.5 s it must not have grown.
    const int stopped = CommandCount("!RZST");
    QTest::qWait(2500);
    EXPECT_EQ(CommandCount("!RZST"), stopped);
}

TEST_F(TestWindowE2E, AKeyGoesOutAtTheNextTickAndItsAnswerIsShown)
{
    Connect();
    form2_->show();
    // The key goes out as "!RZCW11", and its answer fills sLabel17.
    QTest::mouseClick(FindIn<QPushButton>(form2_, "sButton2"), Qt::LeftButton);
    ASSERT_TRUE(WaitForCommand("!RZCW11")) << Commands();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Label("sLabel17").isEmpty(); }, 5000));
    EXPECT_EQ(Label("sLabel17"), QStringLiteral("Выполненно"));
    EXPECT_EQ(Lamp("Shape5"), qRgb(0, 255, 0));
    // The simulator records key 1 as pressed.
    EXPECT_EQ(sim_->State().keys[1], '1');
    // The poll goes on with the status request.
    const int before = CommandCount("!RZST");
    // After the key's exchange, status requests carry on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!RZST") > before; }, 5000));
}

}  // namespace
}  // namespace rzk::e2e
