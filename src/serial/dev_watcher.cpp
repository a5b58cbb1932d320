/*
 * Turns inotify events on one folder into EntryChanged and EntryRemoved signals. Watch drops any
 * earlier watch, opens a new non-blocking inotify descriptor and connects a QSocketNotifier on it
 * to ReadEvents, which reads and parses records until the descriptor is empty. Stop advances
 * generation_, and ReadEvents checks it after each emit, so a handler that stops or restarts the
 * watch ends the read in progress.
 */
#include "serial/dev_watcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rzk {

TDevWatcher::TDevWatcher(QObject* parent) : QObject(parent) {}

TDevWatcher::~TDevWatcher()
{
    Stop();
}

bool TDevWatcher::Watch(const std::string& folder)
{
    Stop();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr uint32_t mask =
        IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd, folder.c_str(), mask) < 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    folder_ = folder;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    return true;
}

void TDevWatcher::Stop()
{
    // Advanced first, so a ReadEvents pass under way (a handler called Stop or Watch) returns
    // before it touches a closed or new descriptor.
    ++generation_;
    if (notifier_) {
        notifier_->setEnabled(false);
        // deleteLater, not delete: Stop can run inside a handler of this notifier's own activated
        // signal.
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TDevWatcher::ReadEvents()
{
    alignas(inotify_event) char buf[8192];
    const unsigned generation = generation_;
    for (;;) {
        if (fd_ < 0 || generation != generation_)
            return;
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        bool folderGone = false;
        // Each record is the fixed header followed by ev.len name bytes padded with NULs, so the
        // offset moves by the header size plus ev.len; a header cut short at the end of the read
        // is not parsed.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event ev;
            std::memcpy(&ev, buf + at, sizeof ev);
            const char* namePtr = buf + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev.len);
            // The rest of the batch is still signalled; the watch stops only after it.
            if (ev.mask & (IN_DELETE_SELF | IN_IGNORED))
                folderGone = true;
            if (ev.len == 0)
                continue;
            // strnlen trims the NUL padding so the name holds only its own bytes.
            const QString name = QFile::decodeName(QByteArray(namePtr, static_cast<int>(strnlen(namePtr, ev.len))));
            // A handler may stop the watch: nothing is read after that.
            if (ev.mask & (IN_DELETE | IN_MOVED_FROM))
                emit EntryRemoved(name);
            else if (ev.mask & (IN_CREATE | IN_MOVED_TO | IN_ATTRIB))
                emit EntryChanged(name);
            if (generation != generation_)
                return;
        }
        if (folderGone) {
            Stop();
            return;
        }
    }
}

}  // namespace rzk
