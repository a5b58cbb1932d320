// The sensor unit's pages against the simulated device: their commands wait in
// the test window's poll, the answers come back through the dispatch. The
// channel 1 read at connection sets the decimal-point position the level
// masks follow; a coefficient calculated from the live reading is written and
// read back.
#include <QLineEdit>

#include "program_fixture.h"
#include "ui/settings/rzk65/test_window.h"
#include "ui/settings/wells/well_window.h"

namespace rzk::e2e {
namespace {

class SensorPagesE2eTest : public ProgramTest {
protected:
    TForm2* Window() const { return &program_->TestWindow(); }
    template <typename T> T* In(const char* name) const { return FindIn<T>(Window(), name); }
    void Press(const char* name) { QTest::mouseClick(In<QPushButton>(name), Qt::LeftButton); }
};

TEST_F(SensorPagesE2eTest, ChannelOneAtConnectionSetsTheDecimalPointOnce)
{
    Connect();
    if (HasFatalFailure())
        return;
    // The device's channel 1 upper value is 010.0.
    EXPECT_EQ(form_->Link().Shared().decimalPoint, 3);
    EXPECT_EQ(CommandCount("!#MRN000u1"), 1);

    // A later table read no longer asks for channel 1.
    Click("sButton2");  // "Прочитать данные": the initial reads again
    ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!RZSc") >= 2; }, 8000)) << Commands();
    ASSERT_TRUE(WaitUntilIdle());
    QTest::qWait(300);
    EXPECT_EQ(CommandCount("!#MRN000u1"), 1) << Commands();

    TForm4* wells = &program_->Wells();
    wells->show();
    EXPECT_EQ(FindIn<TsMaskEdit>(wells, "sMaskEdit1")->EditMask(), QStringLiteral("99,9;0;*"));
    wells->hide();
}

// Channel 1 read at connection, before the test window was ever opened: the
// window shows it when it is first opened.
TEST_F(SensorPagesE2eTest, TheTestWindowOpenedAfterTheConnectionShowsChannelOne)
{
    Connect();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(form_->findChild<TForm2*>(), nullptr);
    EXPECT_EQ(In<TsMaskEdit>("sMaskEdit1")->Text(), QStringLiteral("+10.0"));
    EXPECT_EQ(In<QComboBox>("sComboBox1")->currentIndex(), 2);
    EXPECT_EQ(CommandCount("!#MRN000u1"), 1);
}

TEST_F(SensorPagesE2eTest, CoefficientFromTheLiveReadingIsWrittenAndReadBack)
{
    Connect();
    if (HasFatalFailure())
        return;
    Window()->show();

    // Channel 1 read on the analog page: 4-20 mA, 0 to 10.
    Press("sButton5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return In<TsMaskEdit>("sMaskEdit1")->Text() == "+10.0"; }, 8000)) << Commands();
    EXPECT_EQ(In<QComboBox>("sComboBox1")->currentIndex(), 2);

    // The coefficient as the device keeps it.
    Press("sButton9");
    ASSERT_TRUE(QTest::qWaitFor([&] { return In<QLineEdit>("sEdit7")->text() == "01.000"; }, 8000)) << Commands();

    // The live reading 5.25 of 0-10 at 4-20 mA: (16 * 0.525 + 4) / 12 = 1.0333...
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window()->Channels()[0].current == 5.25; }, 8000));
    Press("sButton11");
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
    EXPECT_EQ(In<TsMaskEdit>("sMaskEdit5")->EditText(), QStringLiteral("01.033"));

    Press("sButton10");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->State().calibration[0] == "01.033"; }, 8000)) << Commands();
    In<QLineEdit>("sEdit7")->clear();
    Press("sButton9");
    EXPECT_TRUE(QTest::qWaitFor([&] { return In<QLineEdit>("sEdit7")->text() == "01.033"; }, 8000)) << Commands();
    Window()->hide();
}

}  // namespace
}  // namespace rzk::e2e
