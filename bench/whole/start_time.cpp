// start_time: starts a program and measures, on the X server of $DISPLAY, how
// long it takes until its main window is mapped and until the program first
// draws into it (the Damage extension reports the first drawing), then reads
// its memory a settle time later and ends it.
//
//   start_time [--title TEXT] [--settle SECONDS] [--timeout SECONDS] -- PROGRAM [ARGS...]
//
// The window is the first top-level window mapped whose _NET_WM_PID is the
// started process (and whose title contains TEXT, if given). Prints one line:
//   mapped_ms painted_ms cpu_ms rss_kB anon_kB pss_kB faults
// (milliseconds from just before the fork; the CPU time its threads had used
// when it drew, which a loaded machine disturbs far less than the clock;
// VmRSS, RssAnon and Pss of the process after the settle time, 2 s by default;
// the minor page faults it had taken when it drew).
// Exit code 1 on a timeout.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The first whole number after "key" on a line of a /proc file, or -1.
long ProcField(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            std::istringstream rest(line.substr(key.size()));
            long value = -1;
            rest >> value;
            return value;
        }
    }
    return -1;
}

// Minor page faults of a process so far (the 10th field of its stat, after
// the command name, which may hold spaces).
long MinorFaults(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int k = 3; k < 10 && rest >> field; ++k) {
    }
    long faults = -1;
    rest >> faults;
    return faults;
}

// CPU time used so far by the live threads of a process, in milliseconds
// (the first field of each thread's schedstat: nanoseconds on the CPU).
double CpuMs(pid_t pid)
{
    double ns = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double value = 0;
        if (in >> value)
            ns += value;
    }
    return ns / 1e6;
}

long WindowPid(Display* dpy, Window w)
{
    static const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

std::string WindowTitle(Display* dpy, Window w)
{
    static const Atom nameAtom = XInternAtom(dpy, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, nameAtom, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(dpy, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: start_time [--title TEXT] [--settle SECONDS] [--timeout SECONDS] -- PROGRAM [ARGS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string title;
    double settle = 2.0;
    double timeout = 30.0;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--title")
            title = argv[++i];
        else if (arg == "--settle")
            settle = std::atof(argv[++i]);
        else if (arg == "--timeout")
            timeout = std::atof(argv[++i]);
        else
            return Usage();
    }
    if (i >= argc)
        return Usage();

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "start_time: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "start_time: the X server has no Damage extension\n");
        return 2;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows may vanish under us
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("start_time: fork");
        return 2;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        close(ConnectionNumber(dpy));
        execvp(argv[i], argv + i);
        _exit(127);
    }

    // Every new top-level window gets a damage watch at once, so the first
    // drawing after its map cannot slip past.
    std::set<Window> watched;
    Window target = 0;
    double mappedMs = -1, paintedMs = -1, cpuMs = -1;
    long faults = -1;
    auto matches = [&](Window w) {
        if (WindowPid(dpy, w) != child)
            return false;
        return title.empty() || WindowTitle(dpy, w).find(title) != std::string::npos;
    };
    const int fd = ConnectionNumber(dpy);
    while (paintedMs < 0) {
        while (XPending(dpy) && paintedMs < 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
                const Window w = ev.xcreatewindow.window;
                XDamageCreate(dpy, w, XDamageReportNonEmpty);
                XSelectInput(dpy, w, PropertyChangeMask);
                watched.insert(w);
            } else if (ev.type == MapNotify && ev.xmap.event == root && !target) {
                if (matches(ev.xmap.window)) {
                    target = ev.xmap.window;
                    mappedMs = MsSince(t0);
                }
            } else if (ev.type == PropertyNotify && !target && watched.count(ev.xproperty.window)) {
                // A title set after the map.
                XWindowAttributes attrs;
                if (XGetWindowAttributes(dpy, ev.xproperty.window, &attrs) && attrs.map_state == IsViewable &&
                    matches(ev.xproperty.window)) {
                    target = ev.xproperty.window;
                    mappedMs = MsSince(t0);
                }
            } else if (ev.type == damageEvent + XDamageNotify) {
                const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
                if (target && d->drawable == target) {
                    paintedMs = MsSince(t0);
                    cpuMs = CpuMs(child);
                    faults = MinorFaults(child);
                }
                XDamageSubtract(dpy, d->damage, None, None);
            }
        }
        if (paintedMs >= 0)
            break;
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "start_time: %s ended before its window appeared\n", argv[i]);
            return 1;
        }
        const double left = timeout * 1000 - MsSince(t0);
        if (left <= 0) {
            std::fprintf(stderr, "start_time: no window of %s within %.0f s\n", argv[i], timeout);
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval tv{0, 50000};
        select(fd + 1, &fds, nullptr, nullptr, &tv);
    }

    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const std::string proc = "/proc/" + std::to_string(child);
    const long rss = ProcField(proc + "/status", "VmRSS:");
    const long anon = ProcField(proc + "/status", "RssAnon:");
    const long pss = ProcField(proc + "/smaps_rollup", "Pss:");
    std::printf("%.1f %.1f %.1f %ld %ld %ld %ld\n", mappedMs, paintedMs, cpuMs, rss, anon, pss, faults);
    std::fflush(stdout);

    kill(child, SIGTERM);
    for (int k = 0; k < 100; ++k) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return 0;
}
