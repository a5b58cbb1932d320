#include "ui/main/reconnect.h"

#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "serial/dev_watcher.h"
#include "serial/port_doctor.h"
#include "ui/controls/program_settings.h"

namespace fs = std::filesystem;

namespace rzk {

namespace {

const QString kAutoReopenKey = QStringLiteral("port/reopenByItself");

std::string Native(const QString& s)
{
    return s.toStdString();
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The user may open the device now (udev may not yet have set its group).
bool MayOpen(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

QString FileName(const QString& port)
{
    return QString::fromStdString(fs::path(Native(port)).filename().string());
}

}  // namespace

TReconnect::TReconnect(QObject* parent) : QObject(parent)
{
    watcher_ = new TDevWatcher(this);
    connect(watcher_, &TDevWatcher::EntryChanged, this, &TReconnect::OnChanged);
    connect(watcher_, &TDevWatcher::EntryRemoved, this, &TReconnect::OnRemoved);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(400);
    connect(settle_, &QTimer::timeout, this, &TReconnect::Settle);
}

TReconnect::~TReconnect() = default;

bool TReconnect::AutoReopen()
{
    return OpenProgramSettings()->value(kAutoReopenKey, false).toBool();
}

void TReconnect::SetAutoReopen(bool on)
{
    OpenProgramSettings()->setValue(kAutoReopenKey, on);
}

bool TReconnect::Watching() const
{
    return watcher_->Watching();
}

void TReconnect::SetSettleMs(int ms)
{
    settle_->setInterval(ms);
}

TUsbIdentity TReconnect::Remembered(const QString& port) const
{
    const auto it = remembered_.find(port);
    return it == remembered_.end() ? TUsbIdentity{} : it->second;
}

void TReconnect::PortOpened(const QString& port)
{
    watcher_->Stop();
    settle_->stop();
    pending_.clear();
    lostPort_.clear();
    lostIdentity_ = {};
    autoTried_.clear();
    openPort_ = port;
    Withdraw();
    // Read while the device is there: once it is gone, sysfs forgets it.
    const TUsbIdentity id = UsbIdentityOf(Native(port), roots_);
    if (id.Known())
        remembered_[port] = id;
    else
        remembered_.erase(port);
}

void TReconnect::PortLost()
{
    if (openPort_.isEmpty())
        return;
    lostPort_ = openPort_;
    lostIdentity_ = Remembered(openPort_);
    openPort_.clear();
    // An adapter comes back as a node in the device folder; a port without
    // a USB identity comes back under its own path.
    std::string folder = roots_.dev;
    if (!lostIdentity_.Known() && lostPort_.contains(QLatin1Char('/')))
        folder = fs::path(Native(lostPort_)).parent_path().string();
    if (!watcher_->Watch(folder)) {
        lostPort_.clear();
        return;
    }
    if (lostIdentity_.Known())
        emit LogLine(QStringLiteral("Ожидание адаптера %1: подключите его снова")
                         .arg(QString::fromStdString(AdapterName(lostIdentity_))),
                     LogKind::Info);
    else
        emit LogLine(QStringLiteral("Ожидание порта %1: подключите устройство снова").arg(lostPort_), LogKind::Info);
    // It may be back already (plugged in again at once).
    if (lostIdentity_.Known())
        for (const auto& p : UsbSerialPorts(roots_))
            pending_.insert(QString::fromStdString(p.name));
    pending_.insert(FileName(lostPort_));
    settle_->start();
}

void TReconnect::Withdraw()
{
    if (offered_.isEmpty())
        return;
    offered_.clear();
    emit OfferWithdrawn();
}

QString TReconnect::PortForEntry(const QString& name) const
{
    if (!lostPort_.contains(QLatin1Char('/')))
        return name;
    return QString::fromStdString((fs::path(watcher_->Folder()) / Native(name)).string());
}

bool TReconnect::Matches(const QString& port) const
{
    const std::string path = PortDevicePath(Native(port), roots_);
    if (!Exists(path))
        return false;
    if (lostIdentity_.Known())
        return UsbIdentityOf(Native(port), roots_).SameAdapter(lostIdentity_);
    return port == lostPort_;
}

void TReconnect::OnChanged(const QString& name)
{
    if (lostPort_.isEmpty())
        return;
    pending_.insert(name);
    settle_->start();
}

void TReconnect::OnRemoved(const QString& name)
{
    pending_.remove(name);
    if (autoTried_ == name || autoTried_ == PortForEntry(name))
        autoTried_.clear();
    if (!offered_.isEmpty() && (offered_ == name || offered_ == PortForEntry(name)))
        Withdraw();
}

void TReconnect::Settle()
{
    if (lostPort_.isEmpty())
        return;
    QString port;
    // The name the user chose comes first: a link such as one in
    // /dev/serial/by-id leads to the adapter again under its new name.
    if (!pending_.isEmpty() && Matches(lostPort_))
        port = lostPort_;
    for (auto it = pending_.cbegin(); port.isEmpty() && it != pending_.cend(); ++it)
        if (const QString candidate = PortForEntry(*it); Matches(candidate))
            port = candidate;
    pending_.clear();
    if (port.isEmpty())
        return;
    // By itself once for each appearance, and only when the user may open
    // the device (otherwise "Пуск" on the offer explains why not).
    const bool byItself =
        AutoReopen() && OpenPort && autoTried_ != port && MayOpen(PortDevicePath(Native(port), roots_));
    if (port == offered_ && !byItself)
        return;
    const QString back = lostIdentity_.Known() ? QStringLiteral("Адаптер снова подключён как %1").arg(port)
                                               : QStringLiteral("Порт %1 снова на месте").arg(port);
    if (byItself) {
        autoTried_ = port;
        QString error;
        if (OpenPort(port, error)) {
            emit LogLine(back + QStringLiteral(": порт открыт"), LogKind::Info);
            return;
        }
        emit LogLine(back + QStringLiteral(", но порт не открылся: ") + error, LogKind::Error);
    } else {
        emit LogLine(back + QStringLiteral(": открыть — кнопка внизу окна"), LogKind::Info);
    }
    if (port == offered_)
        return;
    offered_ = port;
    emit Offer(port);
}

}  // namespace rzk
