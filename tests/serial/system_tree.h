#pragma once
// Fixture trees standing in for /proc, /sys and /dev, laid out as the kernel
// lays them out: a USB serial adapter's tty in sysfs under its USB device
// (which carries idVendor, idProduct and serial), device nodes (plain files
// here: only their owner, group and mode matter) and links in dev, and
// processes with their open files in proc.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/usb_identity.h"

namespace rzk::test {

class SystemTree {
public:
    explicit SystemTree(const std::string& name)
        : root_(std::filesystem::path(::testing::TempDir()) / ("rzk_tree_" + name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(Sys() / "class" / "tty");
        std::filesystem::create_directories(Dev());
        std::filesystem::create_directories(Proc());
    }
    ~SystemTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    SystemTree(const SystemTree&) = delete;
    SystemTree& operator=(const SystemTree&) = delete;

    std::filesystem::path Root() const { return root_; }
    std::filesystem::path Sys() const { return root_ / "sys"; }
    std::filesystem::path Dev() const { return root_ / "dev"; }
    std::filesystem::path Proc() const { return root_ / "proc"; }
    TSystemRoots Roots() const { return {Proc().string(), Sys().string(), Dev().string()}; }

    static void Write(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // A USB device in a socket ("1-2"), with its attributes (an empty serial
    // or product is left out, as for an adapter that has none).
    std::filesystem::path UsbDevice(const std::string& usbPath, const std::string& vendor, const std::string& product,
                                    const std::string& serial, const std::string& productName = "")
    {
        const auto dir = Sys() / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / usbPath;
        Write(dir / "idVendor", vendor + "\n");
        Write(dir / "idProduct", product + "\n");
        if (!serial.empty())
            Write(dir / "serial", serial + "\n");
        if (!productName.empty())
            Write(dir / "product", productName + "\n");
        return dir;
    }

    // A usb-serial tty ("ttyUSB0") on interface 0 of the USB device in that
    // socket: class/tty/<tty> leads to it and its "device" to the port.
    void UsbTty(const std::string& tty, const std::string& usbPath)
    {
        const auto usb = Sys() / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / usbPath;
        const auto port = usb / (usbPath + ":1.0") / tty;
        const auto ttyDir = port / "tty" / tty;
        Write(ttyDir / "dev", "188:0\n");
        std::filesystem::create_directory_symlink(port, ttyDir / "device");
        std::filesystem::create_directory_symlink(ttyDir, Sys() / "class" / "tty" / tty);
    }

    // A CDC-ACM tty ("ttyACM0"): its "device" is the USB interface itself.
    void AcmTty(const std::string& tty, const std::string& usbPath)
    {
        const auto usb = Sys() / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / usbPath;
        const auto iface = usb / (usbPath + ":1.0");
        const auto ttyDir = iface / "tty" / tty;
        Write(ttyDir / "dev", "166:0\n");
        std::filesystem::create_directory_symlink(iface, ttyDir / "device");
        std::filesystem::create_directory_symlink(ttyDir, Sys() / "class" / "tty" / tty);
    }

    // An on-board UART ("ttyS0"): no USB device above it.
    void PlatformTty(const std::string& tty)
    {
        const auto port = Sys() / "devices" / "platform" / "serial8250" / tty;
        const auto ttyDir = port / "tty" / tty;
        Write(ttyDir / "dev", "4:64\n");
        std::filesystem::create_directory_symlink(port, ttyDir / "device");
        std::filesystem::create_directory_symlink(ttyDir, Sys() / "class" / "tty" / tty);
    }

    // The adapter is unplugged: its tty leaves sysfs (the USB device's own
    // attributes stay, for the next tty made under it).
    void RemoveTty(const std::string& tty)
    {
        const auto link = Sys() / "class" / "tty" / tty;
        const auto ttyDir = std::filesystem::canonical(link);
        const auto port = ttyDir.parent_path().parent_path();
        std::filesystem::remove(link);
        std::filesystem::remove_all(port.filename() == tty ? port : ttyDir.parent_path());
    }

    // A device node in dev with the given mode (owner and group: the test's own).
    std::filesystem::path Node(const std::string& name, mode_t mode = 0660)
    {
        const auto file = Dev() / name;
        Write(file, "");
        ::chmod(file.c_str(), mode);
        return file;
    }

    // A process with its name, user and open files (each the text its fd
    // link shows); exe empty: no exe link.
    std::filesystem::path Process(int pid, const std::string& comm, int uid, const std::vector<std::string>& files,
                                  const std::string& exe = "")
    {
        const auto dir = Proc() / std::to_string(pid);
        std::filesystem::create_directories(dir / "fd");
        if (!comm.empty())
            Write(dir / "comm", comm + "\n");
        if (uid >= 0)
            Write(dir / "status", "Name:\t" + comm + "\nUid:\t" + std::to_string(uid) + "\t" + std::to_string(uid) +
                                      "\t" + std::to_string(uid) + "\t" + std::to_string(uid) + "\n");
        if (!exe.empty())
            std::filesystem::create_symlink(exe, dir / "exe");
        int fd = 0;
        for (const auto& f : files)
            std::filesystem::create_symlink(f, dir / "fd" / std::to_string(fd++));
        return dir;
    }

private:
    std::filesystem::path root_;
};

}  // namespace rzk::test
