// The USB identity of a port from a fixture sysfs: vendor, product and serial
// number of the USB device above the tty, through links in dev too.
#include "serial/usb_identity.h"

#include "serial/system_tree.h"

#include <gtest/gtest.h>

namespace rzk {
namespace {

using test::SystemTree;

TEST(UsbIdentity, AUsbSerialAdapterIsKnownByItsUsbDevice)
{
    SystemTree tree("usb_identity_adapter");
    tree.UsbDevice("1-2", "0403", "6001", "A1B2C3", "FT232R USB UART");
    tree.UsbTty("ttyUSB0", "1-2");
    tree.Node("ttyUSB0");
    const TUsbIdentity id = UsbIdentityOf("ttyUSB0", tree.Roots());
    EXPECT_EQ(id.vendor, "0403");
    EXPECT_EQ(id.product, "6001");
    EXPECT_EQ(id.serial, "A1B2C3");
    EXPECT_EQ(id.usbPath, "1-2");
    EXPECT_EQ(id.productName, "FT232R USB UART");
    // The same by its full path, and through a link such as /dev/serial/by-id.
    EXPECT_TRUE(UsbIdentityOf((tree.Dev() / "ttyUSB0").string(), tree.Roots()).SameAdapter(id));
    // The link target is relative to the link's own directory, so "../../ttyUSB0" placed in
    // dev/serial/by-id resolves to dev/ttyUSB0; KernelTtyName is expected to follow it to the
    // kernel name rather than take the link's file name.
    std::filesystem::create_directories(tree.Dev() / "serial" / "by-id");
    std::filesystem::create_symlink("../../ttyUSB0", tree.Dev() / "serial" / "by-id" / "usb-FTDI_A1B2C3-if00-port0");
    EXPECT_EQ(KernelTtyName("serial/by-id/usb-FTDI_A1B2C3-if00-port0", tree.Roots()), "ttyUSB0");
    EXPECT_TRUE(UsbIdentityOf("serial/by-id/usb-FTDI_A1B2C3-if00-port0", tree.Roots()).SameAdapter(id));
}

// The empty serial leaves no serial file in the fixture, and the identity is still expected, with
// an empty serial; for an ACM tty the device link points at the USB interface itself, one level
// closer to the USB device than for a usb-serial tty.
TEST(UsbIdentity, AModemInterfaceIsKnownToo)
{
    SystemTree tree("usb_identity_acm");
    tree.UsbDevice("3-1", "2341", "0043", "", "Arduino Uno");
    tree.AcmTty("ttyACM0", "3-1");
    const TUsbIdentity id = UsbIdentityOf("ttyACM0", tree.Roots());
    EXPECT_EQ(id.vendor + ":" + id.product, "2341:0043");
    EXPECT_EQ(id.serial, "");
    EXPECT_EQ(id.usbPath, "3-1");
}

// ttyS0 exists in sysfs but has no USB device above it, so it has no known identity yet keeps its
// kernel name; ttyUSB7 has no class/tty entry at all, so its kernel name comes back empty.
TEST(UsbIdentity, PortsWithoutAUsbDeviceHaveNone)
{
    SystemTree tree("usb_identity_none");
    tree.PlatformTty("ttyS0");
    tree.Node("ttyS0");
    EXPECT_FALSE(UsbIdentityOf("ttyS0", tree.Roots()).Known());
    EXPECT_EQ(KernelTtyName("ttyS0", tree.Roots()), "ttyS0");
    EXPECT_FALSE(UsbIdentityOf("ttyUSB7", tree.Roots()).Known());  // not in sysfs at all
    EXPECT_EQ(KernelTtyName("ttyUSB7", tree.Roots()), "");
}

// With a serial number the socket does not matter: moved differs from a only in usbPath and
// matches, while other differs only in serial and does not.
TEST(UsbIdentity, TheSameAdapterBySerialNumberOrElseBySocket)
{
    TUsbIdentity a{"0403", "6001", "A1B2C3", "1-2", "", ""};
    TUsbIdentity moved = a;
    moved.usbPath = "1-4";
    EXPECT_TRUE(a.SameAdapter(moved));  // another socket, the same serial number
    TUsbIdentity other = a;
    other.serial = "Z9";
    EXPECT_FALSE(a.SameAdapter(other));
    // Without a serial number only the socket tells adapters apart, so bare matches its copy in
    // 1-2 but not the one in 1-3.
    TUsbIdentity bare{"1a86", "7523", "", "1-2", "", ""};
    TUsbIdentity bareSameSocket = bare;
    TUsbIdentity bareOtherSocket = bare;
    bareOtherSocket.usbPath = "1-3";
    EXPECT_TRUE(bare.SameAdapter(bareSameSocket));
    EXPECT_FALSE(bare.SameAdapter(bareOtherSocket));  // two such adapters cannot be told apart
    // Two empty identities never match, so two ports with no USB device are never taken for the
    // same adapter.
    EXPECT_FALSE(TUsbIdentity{}.SameAdapter(TUsbIdentity{}));
}

// ttyUSB1 is made before ttyUSB0 and ttyS0 has no USB device, yet exactly two ports are expected,
// ordered by name and not by the order they were made in.
TEST(UsbIdentity, TheUsbPortsPresentAreListedByName)
{
    SystemTree tree("usb_identity_list");
    tree.UsbDevice("1-2", "0403", "6001", "A1B2C3");
    tree.UsbTty("ttyUSB1", "1-2");
    tree.UsbDevice("1-3", "1a86", "7523", "");
    tree.UsbTty("ttyUSB0", "1-3");
    tree.PlatformTty("ttyS0");
    const auto ports = UsbSerialPorts(tree.Roots());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].name, "ttyUSB0");
    EXPECT_EQ(ports[0].identity.vendor, "1a86");
    EXPECT_EQ(ports[1].name, "ttyUSB1");
    EXPECT_EQ(ports[1].identity.serial, "A1B2C3");
}

}  // namespace
}  // namespace rzk
