// The port doctor's examination (its texts are in port_doctor_texts.cpp).
#include "serial/port_doctor.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace rzk {

namespace {

// A process's name from its comm file: at most 15 bytes and a line feed
// from the kernel, but the name itself may hold any byte, a line feed too.
std::string ProcessName(const fs::path& file)
{
    // Reads up to 64 bytes in binary mode. gcount tells how many arrived even when the read
    // stopped at end of file, and the max with 0 keeps a negative count from reaching the size_t
    // cast. For a comm file holding "bash\n", gcount is 5 and the name is "bash".
    std::ifstream in(file, std::ios::binary);
    char buf[64];
    in.read(buf, sizeof buf);
    std::string name(buf, static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // Only the kernel's single trailing line feed is removed, so a name that itself ends in a line
    // feed keeps its own.
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

std::string LinkText(const fs::path& link)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    // Any failure gives an empty string: the entry is not a link, or its process is gone. The
    // empty string never matches the canonical, non-empty device names it is compared with.
    return ec ? std::string() : target.string();
}

bool AllDigits(const std::string& s)
{
    // An empty string is not all digits; this is how numeric /proc entries, the process ids, are
    // told apart from the rest.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ModeText(mode_t mode)
{
    // A type letter is followed by nine permission letters, one per bit from 0400 down to 01. A
    // character device with mode 0660 gives "crw-rw----".
    std::string s = S_ISCHR(mode) ? "c" : S_ISBLK(mode) ? "b" : S_ISDIR(mode) ? "d" : "-";
    const char* const letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        s += (mode & (0400 >> i)) ? letters[i] : '-';
    return s;
}

std::string GroupNameOf(const TProcessIds& ids, gid_t gid)
{
    // Falls back to the number as text when no lookup function is set or the lookup finds no name.
    std::string name = ids.groupName ? ids.groupName(gid) : std::string();
    return name.empty() ? std::to_string(gid) : name;
}

std::string UserNameOf(const TProcessIds& ids, uid_t uid)
{
    std::string name = ids.userNameOf ? ids.userNameOf(uid) : std::string();
    return name.empty() ? std::to_string(uid) : name;
}

bool Contains(const std::vector<gid_t>& gids, gid_t gid)
{
    return std::find(gids.begin(), gids.end(), gid) != gids.end();
}

// The user's right to open the device for reading and writing, by its owner,
// group and mode. A device with an access control list is not judged: its
// list may say otherwise.
void ExamineAccess(const std::string& path, const TProcessIds& ids, TPortFindings& f)
{
    struct stat st {};
    // No judgment when the path cannot be stat'ed, or when the process runs as uid 0, whose opens
    // the mode bits do not limit.
    if (::stat(path.c_str(), &st) != 0 || ids.uid == 0)
        return;
    // errno is cleared first so a stale ERANGE cannot count. With size 0, getxattr returns the
    // attribute's size when it exists, so any result of 0 or more, or ERANGE, means an access list
    // is present.
    errno = 0;
    if (::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0 || errno == ERANGE)
        return;
    mode_t bits;
    // Only the first class that matches counts, owner before group before others. An owner with
    // mode 0460 is judged by the 4 alone, even though the group may write.
    if (st.st_uid == ids.uid)
        bits = (st.st_mode >> 6) & 7;
    else if (Contains(ids.gids, st.st_gid))
        bits = (st.st_mode >> 3) & 7;
    else
        bits = st.st_mode & 7;
    // 6 is read plus write; the execute bit does not matter.
    if ((bits & 6) == 6)
        return;
    f.hasAccessProblem = true;
    f.access.owner = UserNameOf(ids, st.st_uid);
    f.access.group = GroupNameOf(ids, st.st_gid);
    f.access.mode = ModeText(st.st_mode);
    // The owner is judged by the owner's bits alone: joining the group would
    // not help.
    f.access.userIsOwner = st.st_uid == ids.uid;
    // Set only when the group's bits grant read and write and the user is not already in the
    // group, so joining it would actually help.
    f.access.groupMayOpen = !f.access.userIsOwner && ((st.st_mode >> 3) & 6) == 6 && !Contains(ids.gids, st.st_gid);
    // The account database lists the group but this process's groups do not, so the process
    // started before the user was added.
    f.access.inGroupAccount = f.access.groupMayOpen && Contains(ids.accountGids, st.st_gid);
}

// The name of a process's program file from its exe link ("brltty" for
// "/usr/bin/brltty", and for "/usr/bin/brltty (deleted)" after an upgrade).
std::string ProgramFileName(const std::string& exe)
{
    std::string name = fs::path(exe).filename().string();
    const std::string deleted = " (deleted)";
    // The suffix is cut only when something precedes it, so a file named exactly " (deleted)"
    // stays as it is.
    if (name.size() > deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
        name.resize(name.size() - deleted.size());
    return name;
}

// Brltty is named only by its own name (and, where the process's program
// can be read, its own program): another process whose name merely begins
// the same way is no reason to remove it.
THolderKind KindOf(const std::string& comm, const std::string& exe, const std::string& selfComm,
                   const std::string& selfExe)
{
    // The names are compared with comm exactly, not as prefixes.
    static const std::set<std::string> terminals = {"minicom", "picocom", "microcom",   "screen",  "tio",
                                                    "cutecom", "gtkterm", "moserial",   "putty",   "cu",
                                                    "kermit",  "ckermit", "serialterm", "coolterm"};
    // The first match wins: a process named like a terminal is reported as a Terminal even when it
    // runs this same program.
    if (comm == "ModemManager")
        return THolderKind::ModemManager;
    // When exe cannot be read (empty), the comm name alone decides.
    if (comm == "brltty" && (exe.empty() || ProgramFileName(exe) == "brltty"))
        return THolderKind::Brltty;
    if (terminals.count(comm))
        return THolderKind::Terminal;
    // The emptiness checks keep two unreadable names from matching each other.
    if ((!exe.empty() && exe == selfExe) || (!comm.empty() && comm == selfComm))
        return THolderKind::SameProgram;
    return THolderKind::Other;
}

// The user a process runs as, from its status; empty when unreadable.
std::string ProcessUser(const fs::path& procDir, const TProcessIds& ids)
{
    std::ifstream in(procDir / "status");
    std::string line;
    while (in && std::getline(in, line)) {
        // Only the "Uid:" line is used, and its first field is the real uid. The function returns
        // at the first such line whether or not that field parses.
        if (line.rfind("Uid:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(4));
        long uid = -1;
        if (fields >> uid && uid >= 0)
            return UserNameOf(ids, static_cast<uid_t>(uid));
        return {};
    }
    return {};
}

// The processes that hold the device open: an open file of theirs names one
// of the device's paths, or is the same character device. unread: some
// processes' open files could not be read.
std::vector<TPortHolder> FindHolders(const std::string& path, const TSystemRoots& roots, const TProcessIds& ids,
                                     bool& unread)
{
    std::vector<TPortHolder> holders;
    std::error_code ec;
    // canonical resolves links and fails when the path does not exist, which leaves no holders.
    const fs::path real = fs::canonical(path, ec);
    if (ec)
        return holders;
    std::set<std::string> names = {real.string()};
    // Under a test root, fd links still name /dev paths, so the device path is also added rebased
    // onto /dev. With roots.dev "/tmp/r/dev" and real "/tmp/r/dev/ttyUSB0", "/dev/ttyUSB0" is
    // added.
    const fs::path devRoot = fs::canonical(roots.dev, ec);
    if (!ec) {
        const fs::path rel = real.lexically_relative(devRoot);
        // A relative path starting with ".." means the device lies outside the dev root, and then
        // nothing is added.
        if (!rel.empty() && *rel.begin() != "..")
            names.insert((fs::path("/dev") / rel).string());
    }
    struct stat dev {};
    // Device numbers are compared only when the port is a character device.
    const bool isChar = ::stat(real.c_str(), &dev) == 0 && S_ISCHR(dev.st_mode);

    const fs::path proc(roots.proc);
    const fs::path self = proc / std::to_string(ids.pid);
    // This process's own comm and exe are what tell other copies of the program apart.
    const std::string selfComm = ProcessName(self / "comm");
    const std::string selfExe = LinkText(self / "exe");

    std::error_code pec;
    fs::directory_iterator it(proc, pec), end;
    // An error from the /proc listing ends the scan quietly, keeping the holders found so far.
    for (; !pec && it != end; it.increment(pec)) {
        const std::string pidText = it->path().filename().string();
        // More than 9 digits are skipped, which keeps the stol below well within range.
        if (!AllDigits(pidText) || pidText.size() > 9)
            continue;
        const fs::path fdDir = it->path() / "fd";
        std::error_code fec;
        fs::directory_iterator fd(fdDir, fec);
        if (fec) {
            // ENOENT and ESRCH mean the process exited after it was listed. Any other error, such
            // as EACCES on another user's process, marks the scan as incomplete.
            if (fec.value() != ENOENT && fec.value() != ESRCH)
                unread = true;
            continue;
        }
        bool holds = false;
        // The scan of a process stops at its first matching descriptor.
        for (; !fec && fd != end && !holds; fd.increment(fec)) {
            const std::string target = LinkText(fd->path());
            if (names.count(target)) {
                holds = true;
            } else if (isChar && target.rfind("/dev/", 0) == 0) {
                struct stat st {};
                holds = ::stat(fd->path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == dev.st_rdev;
            }
        }
        if (!holds)
            continue;
        TPortHolder h;
        h.pid = static_cast<pid_t>(std::stol(pidText));
        h.name = ProcessName(it->path() / "comm");
        h.user = ProcessUser(it->path(), ids);
        // This process's own pid is always Self, whatever its name.
        h.kind = h.pid == ids.pid ? THolderKind::Self : KindOf(h.name, LinkText(it->path() / "exe"), selfComm, selfExe);
        holders.push_back(h);
    }
    // Sorting by pid makes the order independent of the order in which /proc lists its entries.
    std::sort(holders.begin(), holders.end(), [](const TPortHolder& a, const TPortHolder& b) { return a.pid < b.pid; });
    return holders;
}

void ExamineMissing(const std::string& path, const TSystemRoots& roots, const TUsbIdentity& remembered,
                    TPortFindings& f)
{
    struct stat st {};
    // stat follows links, so a dangling link fails here; the lstat below then reveals that it is a
    // link.
    if (::stat(path.c_str(), &st) == 0)
        return;
    f.missing = true;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        fs::path target = LinkText(path);
        // A relative target is resolved against the link's directory. "/dev/serial/by-id" joined
        // with "../../ttyUSB0" normalizes to "/dev/ttyUSB0".
        if (target.is_relative())
            target = fs::path(path).parent_path() / target;
        f.goneTarget = target.lexically_normal().string();
    }
    std::error_code ec;
    // When sysfs's tty class cannot be read, adaptersRead stays false, so an empty adaptersPresent
    // then means unknown rather than none.
    f.adaptersRead = fs::is_directory(fs::path(roots.sys) / "class" / "tty", ec);
    if (!f.adaptersRead)
        return;
    for (auto& p : UsbSerialPorts(roots)) {
        // Once the remembered adapter is found, the list is dropped and only the renumbered port
        // is reported. With no remembered identity, every adapter is listed.
        if (remembered.Known() && p.identity.SameAdapter(remembered)) {
            f.renumbered = p;
            f.adaptersPresent.clear();
            return;
        }
        f.adaptersPresent.push_back(std::move(p));
    }
}

}  // namespace

TProcessIds TProcessIds::Current()
{
    TProcessIds ids;
    ids.pid = ::getpid();
    ids.uid = ::geteuid();
    // The effective group comes first. The supplementary groups follow without duplicates: the
    // first getgroups call, with 0, asks only for the count.
    ids.gids.push_back(::getegid());
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> more(static_cast<size_t>(n));
        const int got = ::getgroups(n, more.data());
        // got may be smaller than n if the groups changed between the calls; on -1, nothing is
        // added.
        for (int i = 0; i < got; ++i)
            if (!Contains(ids.gids, more[static_cast<size_t>(i)]))
                ids.gids.push_back(more[static_cast<size_t>(i)]);
    }
    ids.userNameOf = [](uid_t uid) {
        // The buffer size is fixed. If getpwuid_r reports it is too small, the name stays empty
        // and the caller shows the number.
        std::vector<char> buf(16384);
        passwd pw{}, *found = nullptr;
        if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
            return std::string(found->pw_name);
        return std::string();
    };
    ids.groupName = [](gid_t gid) {
        std::vector<char> buf(16384);
        group gr{}, *found = nullptr;
        if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found)
            return std::string(found->gr_name);
        return std::string();
    };
    ids.userName = ids.userNameOf(ids.uid);
    if (!ids.userName.empty()) {
        std::vector<char> buf(16384);
        passwd pw{}, *found = nullptr;
        if (::getpwuid_r(ids.uid, &pw, buf.data(), buf.size(), &found) == 0 && found) {
            int count = 64;
            std::vector<gid_t> groups(static_cast<size_t>(count));
            // getgrouplist returns -1 when 64 entries are too few and sets count to the number
            // needed. One retry is made with that size, and a second failure leaves no account
            // groups.
            if (::getgrouplist(ids.userName.c_str(), found->pw_gid, groups.data(), &count) < 0) {
                groups.resize(static_cast<size_t>(count));
                if (::getgrouplist(ids.userName.c_str(), found->pw_gid, groups.data(), &count) < 0)
                    count = 0;
            }
            // count is clamped at 0 before it is used as an offset.
            ids.accountGids.assign(groups.begin(), groups.begin() + std::max(count, 0));
        }
    }
    return ids;
}

TPortFindings ExaminePort(const std::string& port, const TSystemRoots& roots, const TProcessIds& ids,
                          const TUsbIdentity& remembered)
{
    TPortFindings f;
    f.port = port;
    f.devicePath = PortDevicePath(port, roots);
    f.userName = ids.userName;
    f.kernelName = KernelTtyName(port, roots);
    // A missing device ends the examination: identity, access and holders are looked at only for a
    // device that exists.
    ExamineMissing(f.devicePath, roots, remembered, f);
    if (f.missing)
        return f;
    f.identity = UsbIdentityOf(port, roots);
    ExamineAccess(f.devicePath, ids, f);
    f.holders = FindHolders(f.devicePath, roots, ids, f.someProcessesUnread);
    return f;
}

std::vector<TPortHolder> OtherHolders(const std::string& port, const TSystemRoots& roots, const TProcessIds& ids)
{
    bool unread = false;
    std::vector<TPortHolder> holders = FindHolders(PortDevicePath(port, roots), roots, ids, unread);
    // Only this process is removed; other copies of the program stay in the list.
    holders.erase(std::remove_if(holders.begin(), holders.end(),
                                 [](const TPortHolder& h) { return h.kind == THolderKind::Self; }),
                  holders.end());
    return holders;
}

std::vector<std::string> TUnansweredWatch::Unanswered(const std::string& port, const TSystemRoots& roots,
                                                      const TProcessIds& ids, Clock::time_point now)
{
    // When no look is due, the result is empty and known_ is left untouched.
    if (!Due(now))
        return {};
    looked_ = true;
    lastLook_ = now;
    std::vector<std::pair<pid_t, std::string>> found;
    std::vector<std::string> lines;
    for (const auto& h : OtherHolders(port, roots, ids)) {
        found.emplace_back(h.pid, h.name);
        // A holder is new when its pid and name pair was not in the last look, so a reused pid
        // with another name counts as new.
        if (std::find(known_.begin(), known_.end(), found.back()) == known_.end())
            lines.push_back(UnlockedHolderText(h));
    }
    // known_ holds only this look, so a process that left and came back is reported again.
    known_ = std::move(found);
    return lines;
}

void TUnansweredWatch::Reset()
{
    // Clearing looked_ makes Due true at once, so the next unanswered request looks immediately.
    looked_ = false;
    known_.clear();
}

}  // namespace rzk
