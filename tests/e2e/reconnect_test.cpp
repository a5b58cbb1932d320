// Reconnect after unplug, end to end: the simulated device is reached as
// "ttyUSB0", a link to its terminal in a scratch device folder, with a
// fixture sysfs that shows it as an FTDI adapter. Unplugged (the simulator
// stops, the link and the sysfs entry go) and plugged in again as another
// ttyUSB, the same adapter is offered without a modal box, or reopened by
// itself when the user ticked that in the "Сервис" menu; another adapter is
// never taken.
#include "e2e/program_fixture.h"
#include "scratch_settings.h"

#include "serial/system_tree.h"
#include "ui/main/port_panel.h"
#include "ui/main/reconnect.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace rzk::e2e {
namespace {

namespace fs = std::filesystem;

class ReconnectTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The settings in a folder of this test's own: away from the user's
        // file, and from the tests running side by side.
        ASSERT_TRUE(settings_.IsValid());
        TReconnect::SetAutoReopen(false);
        ProgramTest::SetUp();
        tree_ = std::make_unique<test::SystemTree>(std::string("reconnect_") +
                                                   testing::UnitTest::GetInstance()->current_test_info()->name());
        tree_->UsbDevice("1-2", "0403", "6001", "A1B2C3", "FT232R USB UART");
        PlugAs("ttyUSB0", "1-2", false);
        form_->PortPanel().SetSystemRoots(tree_->Roots());
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        tree_.reset();
        TReconnect::SetAutoReopen(false);
    }

    QString Port(const std::string& name) const { return QString::fromStdString((tree_->Dev() / name).string()); }

    // The adapter is pulled out: the device goes, then its node and sysfs entry.
    void Unplug(const std::string& name)
    {
        sim_->Stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Link().State() == LinkState::Lost; }, 5000));
        fs::remove(tree_->Dev() / name);
        tree_->RemoveTty(name);
    }

    // Plugged in as this tty in that USB socket: sysfs first, then the node.
    void PlugAs(const std::string& name, const std::string& usbPath, bool start = true)
    {
        if (start)
            sim_->Start();
        tree_->UsbTty(name, usbPath);
        fs::create_symlink(sim_->SlavePath(), tree_->Dev() / name);
    }

    QPushButton* Offer() const { return Button("reconnectButton"); }
    QAction* AutoAction() const { return FindIn<QAction>(form_, "autoReopenAction"); }

    test::ScratchSettings settings_;
    std::unique_ptr<test::SystemTree> tree_;
};

TEST_F(ReconnectTest, TheSameAdapterUnderAnotherNameIsOfferedAndOpenedWhenTheUserSaysSo)
{
    Connect(Port("ttyUSB0"));
    ASSERT_FALSE(HasFatalFailure());
    Unplug("ttyUSB0");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WaitForLogLine(QStringLiteral("Ожидание адаптера FT232R USB UART: подключите его снова"), kBlue))
        << LogText();
    EXPECT_TRUE(Offer()->isHidden());

    PlugAs("ttyUSB1", "1-2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Offer()->isVisible(); }, 5000)) << LogText();
    EXPECT_EQ(Offer()->text(), QStringLiteral("Открыть ttyUSB1"));
    EXPECT_TRUE(HasLogLine(
        QStringLiteral("Адаптер снова подключён как %1: открыть — кнопка внизу окна").arg(Port("ttyUSB1")), kBlue))
        << LogText();
    // Offered, not opened: the port stays closed until the user says so.
    QTest::qWait(300);
    EXPECT_FALSE(form_->Link().IsOpen());
    EXPECT_FALSE(sim_->Connected());
    EXPECT_TRUE(alerts_.All().isEmpty());

    // "Пуск" on the old name meanwhile: the doctor says where the adapter went.
    Click("sButton1");
    ASSERT_EQ(alerts_.All().size(), 1);
    EXPECT_EQ(alerts_.Last(), QStringLiteral("Попытка открыть несуществующий COM-порт"));
    EXPECT_TRUE(alerts_.LastDetails().contains(
        QStringLiteral("Адаптер FT232R USB UART (0403:6001, серийный номер A1B2C3), который был этим портом, теперь "
                       "подключён как ttyUSB1")))
        << alerts_.LastDetails().toStdString();
    EXPECT_TRUE(Offer()->isVisible());

    QTest::mouseClick(Offer(), Qt::LeftButton);
    ASSERT_TRUE(form_->Link().IsOpen());
    EXPECT_TRUE(Offer()->isHidden());
    EXPECT_EQ(Find<QComboBox>("sComboBox1")->currentText(), Port("ttyUSB1"));
    EXPECT_EQ(LampColor(), kLampGreen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Connected(); }, 3000));
    const int handshakes = sim_->Handshakes();
    sim_->SendProbe();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim_->Handshakes() > handshakes; }, 5000));
    EXPECT_EQ(alerts_.All().size(), 1);
}

TEST_F(ReconnectTest, TickedInTheServiceMenuTheAdapterIsReopenedByItselfAndTheLogSaysWhichPort)
{
    ASSERT_TRUE(AutoAction()->isCheckable());
    EXPECT_FALSE(AutoAction()->isChecked());
    AutoAction()->trigger();
    EXPECT_TRUE(TReconnect::AutoReopen());  // remembered in the settings
    EXPECT_TRUE(form_->findChild<QMenu*>(QStringLiteral("serviceMenu"))->actions().contains(AutoAction()));

    Connect(Port("ttyUSB0"));
    ASSERT_FALSE(HasFatalFailure());
    Unplug("ttyUSB0");
    ASSERT_FALSE(HasFatalFailure());
    // Into another socket: the serial number tells it is the same adapter.
    tree_->UsbDevice("1-4", "0403", "6001", "A1B2C3", "FT232R USB UART");
    PlugAs("ttyUSB3", "1-4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Link().IsOpen(); }, 5000)) << LogText();
    EXPECT_TRUE(
        WaitForLogLine(QStringLiteral("Адаптер снова подключён как %1: порт открыт").arg(Port("ttyUSB3")), kBlue))
        << LogText();
    EXPECT_EQ(Find<QComboBox>("sComboBox1")->currentText(), Port("ttyUSB3"));
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("  Порт открыт.  ") + Port("ttyUSB3")));
    EXPECT_TRUE(Offer()->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim_->Connected(); }, 3000));
    sim_->SendProbe();
    EXPECT_TRUE(WaitForLogLine(QStringLiteral("Установлено соединение с РЗК"), kBlue)) << LogText();
    EXPECT_TRUE(alerts_.All().isEmpty());

    // A new window reads the choice back.
    Start();
    EXPECT_TRUE(AutoAction()->isChecked());
}

TEST_F(ReconnectTest, AnotherAdapterIsNeverTaken)
{
    TReconnect::SetAutoReopen(true);
    Connect(Port("ttyUSB0"));
    ASSERT_FALSE(HasFatalFailure());
    Unplug("ttyUSB0");
    ASSERT_FALSE(HasFatalFailure());
    // An adapter of the same model with another serial number.
    tree_->UsbDevice("1-5", "0403", "6001", "OTHER1", "FT232R USB UART");
    PlugAs("ttyUSB1", "1-5");
    QTest::qWait(1200);  // well past the time the folder is given to settle
    EXPECT_FALSE(form_->Link().IsOpen());
    EXPECT_FALSE(sim_->Connected());
    EXPECT_TRUE(Offer()->isHidden());
    EXPECT_EQ(form_->Link().State(), LinkState::Lost);

    // The right one comes back as well: that one is taken.
    tree_->UsbTty("ttyUSB2", "1-2");
    fs::create_symlink(sim_->SlavePath(), tree_->Dev() / "ttyUSB2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Link().IsOpen(); }, 5000)) << LogText();
    EXPECT_EQ(Find<QComboBox>("sComboBox1")->currentText(), Port("ttyUSB2"));
}

// Reopened by itself once for each appearance: when another program holds
// the port, more events of the same node (udev touching it) bring no second
// try and no second red line; the offer stays for when the port is free.
TEST_F(ReconnectTest, AFailedReopenIsNotRetriedUntilTheAdapterComesAgain)
{
    TReconnect::SetAutoReopen(true);
    Connect(Port("ttyUSB0"));
    ASSERT_FALSE(HasFatalFailure());
    Unplug("ttyUSB0");
    ASSERT_FALSE(HasFatalFailure());
    sim_->Start();
    TBComPort other;  // another program's hold on the new terminal
    other.SetPort(sim_->SlavePath());
    other.Open();
    ASSERT_TRUE(other.IsOpen());
    PlugAs("ttyUSB1", "1-2", false);
    const QString failed = QStringLiteral("Адаптер снова подключён как %1, но порт не открылся: ").arg(Port("ttyUSB1"));
    const auto failures = [&] {
        int n = 0;
        for (const auto& line : Log())
            n += line.text.startsWith(failed);
        return n;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures() == 1; }, 5000)) << LogText();
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(::utimensat(AT_FDCWD, (tree_->Dev() / "ttyUSB1").c_str(), now, AT_SYMLINK_NOFOLLOW), 0);
        QTest::qWait(400);
    }
    EXPECT_EQ(failures(), 1) << LogText();
    EXPECT_FALSE(form_->Link().IsOpen());
    ASSERT_TRUE(Offer()->isVisible());
    other.Close();
    QTest::mouseClick(Offer(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form_->Link().IsOpen(); }, 3000)) << LogText();
}

TEST_F(ReconnectTest, AnOfferIsWithdrawnWhenTheAdapterGoesAgain)
{
    Connect(Port("ttyUSB0"));
    ASSERT_FALSE(HasFatalFailure());
    Unplug("ttyUSB0");
    ASSERT_FALSE(HasFatalFailure());
    PlugAs("ttyUSB1", "1-2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Offer()->isVisible(); }, 5000)) << LogText();
    sim_->Stop();
    fs::remove(tree_->Dev() / "ttyUSB1");
    tree_->RemoveTty("ttyUSB1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Offer()->isHidden(); }, 3000));
    // And offered again when it is back.
    PlugAs("ttyUSB0", "1-2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Offer()->isVisible(); }, 5000)) << LogText();
    EXPECT_EQ(Offer()->text(), QStringLiteral("Открыть ttyUSB0"));
}

}  // namespace
}  // namespace rzk::e2e
