// The USB identity of a serial port from sysfs. For a tty, sysfs has
// class/tty/<name>/device: the port's device (a usb-serial port, or the USB
// interface of a CDC-ACM modem); the USB device that carries idVendor,
// idProduct and serial is one of its parents.
#include "serial/usb_identity.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace rzk {

namespace {

// The first line of a sysfs attribute, without surrounding blanks; empty when
// it cannot be read.
std::string ReadAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    // Trims spaces, tabs and CR at both ends (getline has already dropped the newline); a line of
    // blanks alone returns empty, the same as an unreadable file.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

bool IsTty(const fs::path& sysRoot, const std::string& name)
{
    std::error_code ec;
    // Empty, "." and ".." are refused so that a name cannot resolve to class/tty itself or its
    // parent; otherwise true only when class/tty/<name> exists.
    return !name.empty() && name != "." && name != ".." && fs::exists(sysRoot / "class" / "tty" / name, ec);
}

bool Within(const fs::path& p, const fs::path& root)
{
    // A component-by-component prefix test: /sys/devices/x is within /sys, but /sysfs is not,
    // since "sysfs" and "sys" are different components.
    auto r = root.begin();
    auto i = p.begin();
    for (; r != root.end(); ++r, ++i)
        if (i == p.end() || *i != *r)
            return false;
    return true;
}

}  // namespace

bool TUsbIdentity::SameAdapter(const TUsbIdentity& other) const
{
    if (!Known() || vendor != other.vendor || product != other.product || serial != other.serial)
        return false;
    // Equal non-empty serials are enough; without a serial both must sit at the same non-empty USB
    // path, so two serial-less adapters of one model on different sockets count as different.
    return !serial.empty() || (!usbPath.empty() && usbPath == other.usbPath);
}

std::string PortDevicePath(const std::string& port, const TSystemRoots& roots)
{
    // An absolute path is used as given; a bare name such as "ttyUSB0" is joined to the dev root.
    if (!port.empty() && port[0] == '/')
        return port;
    return (fs::path(roots.dev) / port).string();
}

std::string KernelTtyName(const std::string& port, const TSystemRoots& roots)
{
    const fs::path path = PortDevicePath(port, roots);
    std::error_code ec;
    // Resolving symlinks first lets a link to a device map to the kernel's tty name; when that
    // fails or the target is not a tty, the link's own file name is tried.
    const fs::path real = fs::canonical(path, ec);
    if (!ec && IsTty(roots.sys, real.filename().string()))
        return real.filename().string();
    if (IsTty(roots.sys, path.filename().string()))
        return path.filename().string();
    return {};
}

TUsbIdentity UsbIdentityOf(const std::string& port, const TSystemRoots& roots)
{
    TUsbIdentity id;
    const std::string name = KernelTtyName(port, roots);
    if (name.empty())
        return id;
    std::error_code ec;
    // Both the root and the device path are made canonical so that Within compares resolved paths.
    const fs::path sysRoot = fs::canonical(roots.sys, ec);
    if (ec)
        return id;
    fs::path dir = fs::canonical(fs::path(roots.sys) / "class" / "tty" / name / "device", ec);
    if (ec)
        return id;
    // Climbs from the port's device through its parents, stopping at the sys root; the nearest
    // directory holding both idVendor and idProduct is taken as the USB device.
    for (; Within(dir, sysRoot) && dir != sysRoot; dir = dir.parent_path()) {
        std::error_code vec, pec;
        if (!fs::exists(dir / "idVendor", vec) || !fs::exists(dir / "idProduct", pec))
            continue;
        id.vendor = ReadAttribute(dir / "idVendor");
        id.product = ReadAttribute(dir / "idProduct");
        id.serial = ReadAttribute(dir / "serial");
        id.manufacturer = ReadAttribute(dir / "manufacturer");
        id.productName = ReadAttribute(dir / "product");
        id.usbPath = dir.filename().string();
        // When what was read is not Known, the identity is cleared and the search stops there
        // rather than trying higher parents.
        if (!id.Known())
            id = TUsbIdentity{};
        break;
    }
    return id;
}

std::vector<TUsbPort> UsbSerialPorts(const TSystemRoots& roots)
{
    std::vector<TUsbPort> ports;
    std::error_code ec;
    fs::directory_iterator it(fs::path(roots.sys) / "class" / "tty", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The dev path is built from the class entry's name even when no such node exists, because
        // KernelTtyName falls back to that name.
        TUsbIdentity id = UsbIdentityOf((fs::path(roots.dev) / name).string(), roots);
        if (id.Known())
            ports.push_back({name, std::move(id)});
    }
    // Names are compared byte by byte: "ttyACM0" comes before "ttyUSB0", and "ttyUSB10" before
    // "ttyUSB2".
    std::sort(ports.begin(), ports.end(), [](const TUsbPort& a, const TUsbPort& b) { return a.name < b.name; });
    return ports;
}

}  // namespace rzk
