// The port list from fixture trees standing in for /sys and /dev.
#include "serial/port_list.h"

#include "serial/bcport.h"
#include "serial/pty_pair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace rzk {
namespace {

// A fresh pair of roots: <tmp>/sys and <tmp>/dev.
class PortListTree : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::path(testing::TempDir()) /
                ("rzk_ports_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(Sys() / "class" / "tty");
        fs::create_directories(Dev());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Sys() const { return root_ / "sys"; }
    fs::path Dev() const { return root_ / "dev"; }

    // A tty class entry; with a device behind it when hasDevice, with a
    // serial-core "type" attribute when type >= 0.
    void Tty(const std::string& name, bool hasDevice, int type = -1)
    {
        const fs::path devDir = Sys() / "devices" / name;
        fs::create_directories(devDir / "drv");
        const fs::path entry = Sys() / "class" / "tty" / name;
        fs::create_directories(entry);
        if (hasDevice)
            fs::create_directory_symlink(devDir / "drv", entry / "device");
        if (type >= 0)
            std::ofstream(entry / "type") << type << "\n";
    }

    QStringList List()
    {
        QStringList out{"stale"};
        ListSerialPorts(out, Sys().string(), Dev().string());
        return out;
    }

    fs::path root_;
};

TEST_F(PortListTree, SerialDevicesOnlyAndUartsThatExist)
{
    Tty("ttyS0", true, 4);  // a 16550A
    Tty("ttyS1", true, 0);  // an empty UART slot
    Tty("ttyS2", true);     // no type attribute: not a serial-core slot
    Tty("ttyUSB0", true);   // a USB adapter (type is not looked at)
    Tty("ttyACM0", true, 0);
    Tty("tty0", false);  // virtual terminal
    Tty("console", false);
    Tty("ptmx", false);
    EXPECT_EQ(List(), (QStringList{"ttyACM0", "ttyS0", "ttyS2", "ttyUSB0"}));
}

TEST_F(PortListTree, SortedAsTextIgnoringCase)
{
    for (const char* n : {"ttyS3", "ttyS1", "ttyS10", "ttyusb1", "ttyUSB0", "ttyAMA0"})
        Tty(n, true);
    EXPECT_EQ(List(), (QStringList{"ttyAMA0", "ttyS1", "ttyS10", "ttyS3", "ttyUSB0", "ttyusb1"}));
}

TEST_F(PortListTree, NoPortsGivesAnEmptyList)
{
    Tty("tty1", false);
    EXPECT_TRUE(List().isEmpty());
}

TEST_F(PortListTree, LongNamesComeBackWhole)
{
    const std::string name = "ttyUSB" + std::string(249, 'x');  // 255 characters
    Tty(name, true);
    EXPECT_EQ(List(), QStringList{QString::fromStdString(name)});
}

TEST_F(PortListTree, AnUnreadableSourceRaisesAndLeavesTheTargetUnchanged)
{
    fs::remove_all(Sys() / "class" / "tty");
    QStringList target{"ttyS0", "ttyUSB0"};
    try {
        ListSerialPorts(target, Sys().string(), Dev().string());
        ADD_FAILURE() << "no error";
    } catch (const EComPort& e) {
        EXPECT_STREQ(e.what(), "Ошибка обращения к системному реестру");
    }
    EXPECT_EQ(target, (QStringList{"ttyS0", "ttyUSB0"}));
}

TEST_F(PortListTree, VirtualLinksToPseudoTerminals)
{
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_EQ(pty.Path().rfind("/dev/pts/", 0), 0u);
    Tty("ttyS0", true, 4);
    fs::create_symlink(pty.Path(), Dev() / "ttyRZKSIM0");         // listed
    fs::create_symlink("/dev/pts/999999", Dev() / "ttyRZKDEAD");  // the pty is gone
    fs::create_symlink(pty.Path(), Dev() / "rzksim");             // not a "tty..." name
    fs::create_symlink("/dev/pts/ptmx", Dev() / "ttyPTMX");       // not a terminal slave
    fs::create_symlink("/dev/null", Dev() / "ttyNULL");           // not a pseudo-terminal
    std::ofstream(Dev() / "ttyFILE") << "x";                      // not a link
    fs::create_directories(Dev() / "sub");
    fs::create_symlink(pty.Path(), Dev() / "sub" / "ttyDEEP");  // not directly in /dev
    EXPECT_EQ(List(), (QStringList{"ttyRZKSIM0", "ttyS0"}));
}

TEST_F(PortListTree, TheListedLinkOpensAsAPort)
{
    test::PtyPair pty;
    fs::create_symlink(pty.Path(), Dev() / "ttyRZKSIM0");
    const QStringList names = List();
    ASSERT_EQ(names, QStringList{"ttyRZKSIM0"});
    TBComPort port;
    port.SetPort((Dev() / names[0].toStdString()).string());
    port.Open();
    EXPECT_EQ(port.SendText("at+gmm"), 6);
    EXPECT_EQ(pty.Read(6), "at+gmm");
}

TEST(PortList, TheSystemListCanBeRead)
{
    QStringList ports{"stale"};
    ListSerialPorts(ports);
    EXPECT_FALSE(ports.contains("stale"));
    for (const QString& p : ports)
        EXPECT_TRUE(p.startsWith("tty")) << p.toStdString();
}

}  // namespace
}  // namespace rzk
