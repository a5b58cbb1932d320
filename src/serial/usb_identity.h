#pragma once
// Who a serial port is: the kernel's tty behind a port name and, for a USB
// adapter, its identity from sysfs (vendor, product, serial number), which
// stays the same when the adapter is plugged in again under another ttyUSB
// name. Nothing is opened; what cannot be read is left empty.
#include <string>
#include <vector>

namespace rzk {

// The roots of the system trees that the port helpers read; tests point
// them at fixture trees.
struct TSystemRoots {
    std::string proc = "/proc";
    std::string sys = "/sys";
    std::string dev = "/dev";
};

struct TUsbIdentity {
    std::string vendor;        // idVendor, four hex digits ("0403")
    std::string product;       // idProduct ("6001")
    std::string serial;        // the serial number; empty when the adapter has none
    std::string usbPath;       // the USB device's sysfs name ("1-1.2"): the socket it sits in
    std::string manufacturer;  // for people only ("FTDI")
    std::string productName;   // for people only ("FT232R USB UART")

    bool Known() const { return !vendor.empty() && !product.empty(); }
    // The same adapter: the same vendor, product and serial number; an
    // adapter without a serial number is the same only in the same socket.
    bool SameAdapter(const TUsbIdentity& other) const;
};

// The device path of a port as the port opens it: a bare name ("ttyUSB0")
// is a device in roots.dev, a name beginning with "/" is the path itself.
std::string PortDevicePath(const std::string& port, const TSystemRoots& roots);

// The kernel's tty name behind a port ("ttyUSB0" for "/dev/serial/by-id/..."):
// the name of the device the path leads to, or else the port's own name,
// whichever sysfs lists as a tty; empty when neither is.
std::string KernelTtyName(const std::string& port, const TSystemRoots& roots);

// The USB identity of the adapter behind a port (empty when the port is no
// USB device or sysfs does not show it).
TUsbIdentity UsbIdentityOf(const std::string& port, const TSystemRoots& roots);

// The tty devices that sysfs shows behind a USB device, with their identity,
// sorted by name.
struct TUsbPort {
    std::string name;  // "ttyUSB1"
    TUsbIdentity identity;
};
std::vector<TUsbPort> UsbSerialPorts(const TSystemRoots& roots);

}  // namespace rzk
