// The installed-port list on Linux: the tty devices that sysfs shows with a
// device behind them (real serial ports: on-board UARTs, USB adapters,
// modems), and the virtual serial links in /dev (a "tty..." symlink to a
// pseudo-terminal, as the device simulator and socat-style tools make).
// Nothing is opened: on Linux an open raises DTR and RTS, which can reset
// the device on the other end.
#include "serial/port_list.h"

#include "serial/bcport.h"

#include <QCollator>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace rzk {

namespace {

// An on-board UART slot is listed only when sysfs names a UART behind it
// (type not 0); the kernel creates ttyS0..ttySn whether or not one exists.
bool UartPresent(const fs::path& ttyDir)
{
    std::ifstream in(ttyDir / "type");
    if (!in)
        return true;  // not a serial-core port: nothing says it is empty
    int type = 0;
    if (!(in >> type))
        return true;
    return type != 0;
}

bool AllDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "tty..." symlinks directly in devRoot that lead to a pseudo-terminal slave.
void ListVirtualLinks(const fs::path& devRoot, std::vector<std::string>& names)
{
    std::error_code ec;
    fs::directory_iterator it(devRoot, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("tty", 0) != 0)
            continue;
        std::error_code lec;
        if (!it->is_symlink(lec))
            continue;
        fs::path target = fs::read_symlink(it->path(), lec);
        if (lec)
            continue;
        if (target.is_relative())
            target = devRoot / target;
        target = target.lexically_normal();
        const fs::path parent = target.parent_path();
        const bool underPts = parent == fs::path("/dev/pts") || parent == (devRoot / "pts").lexically_normal();
        if (!underPts || !AllDigits(target.filename().string()))
            continue;
        // The pseudo-terminal must still exist (a stale link is no port).
        if (!fs::is_character_file(target, lec))
            continue;
        names.push_back(name);
    }
}

}  // namespace

void ListSerialPorts(QStringList& target, const std::string& sysRoot, const std::string& devRoot)
{
    const fs::path ttyClass = fs::path(sysRoot) / "class" / "tty";
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(ttyClass, ec), end;
    if (ec)
        RaiseComError(TComMessage::Registry);
    for (; it != end; it.increment(ec)) {
        if (ec)
            RaiseComError(TComMessage::Registry);
        const fs::path dir = it->path();
        std::error_code dec;
        if (!fs::exists(dir / "device", dec))
            continue;  // virtual terminals, pseudo-terminals, the console
        const std::string name = dir.filename().string();
        if (name.rfind("ttyS", 0) == 0 && !UartPresent(dir))
            continue;
        names.push_back(name);
    }
    if (ec)
        RaiseComError(TComMessage::Registry);
    ListVirtualLinks(fs::path(devRoot), names);

    QStringList list;
    for (const auto& n : names) {
        const QString q = QString::fromStdString(n);
        if (!list.contains(q))
            list.append(q);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    std::sort(list.begin(), list.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    target = list;
}

void ListSerialPorts(QStringList& target)
{
    ListSerialPorts(target, "/sys", "/dev");
}

}  // namespace rzk
