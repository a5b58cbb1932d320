#pragma once
// Watches a device folder (/dev) for entries that appear, change or go:
// inotify read through a QSocketNotifier on the UI thread's event loop, so
// nothing is polled and no device is opened. A USB adapter plugged in shows
// as a new node (and a little later its group and mode, set by udev, as a
// change of attributes); a link made by a tool shows as a new link.
#include <QObject>
#include <QString>

#include <string>

class QSocketNotifier;

namespace rzk {

class TDevWatcher : public QObject {
    Q_OBJECT
public:
    explicit TDevWatcher(QObject* parent = nullptr);
    ~TDevWatcher() override;

    // Starts watching the folder (one folder at a time, not its subfolders);
    // false when the system refuses (the folder is missing, no inotify).
    bool Watch(const std::string& folder);
    void Stop();
    bool Watching() const { return fd_ >= 0; }
    const std::string& Folder() const { return folder_; }

signals:
    // An entry was created or moved in, or its attributes changed.
    void EntryChanged(const QString& name);
    // An entry was removed or moved away.
    void EntryRemoved(const QString& name);

private:
    void ReadEvents();

    int fd_ = -1;
    unsigned generation_ = 0;  // advanced by Stop: events read before it are dropped
    std::string folder_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace rzk
