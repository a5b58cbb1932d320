#pragma once
// Reconnect after unplug: the identity of the adapter behind each port the
// user opened (USB vendor, product and serial number from sysfs) is kept;
// when the device of the open port is lost, the device folder is watched
// (inotify, nothing polled) until an adapter with the same identity appears
// again, under any name. Then the port is offered to the user, or reopened
// by itself when the user has chosen so (remembered in the settings). A port
// without a USB identity (a link to a simulator, an on-board port) is the
// same when the same path appears again. Only the adapter of the port the
// user had opened is ever taken.
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <string>

#include "protocol/dispatch.h"
#include "serial/usb_identity.h"

class QTimer;

namespace rzk {

class TDevWatcher;

class TReconnect : public QObject {
    Q_OBJECT
public:
    explicit TReconnect(QObject* parent = nullptr);
    ~TReconnect() override;

    void SetSystemRoots(const TSystemRoots& roots) { roots_ = roots; }
    const TSystemRoots& Roots() const { return roots_; }

    // A port was opened: its adapter is remembered, and any watch ends.
    void PortOpened(const QString& port);
    // The port was closed by the user (a lost port is not).
    void PortClosed() { openPort_.clear(); }
    // The open port's device went away: the watch starts.
    void PortLost();

    // Opens a port as "Пуск" does, for a reopen by itself: true when it is
    // open, else false with the port's message. Set by the port panel.
    std::function<bool(const QString& port, QString& error)> OpenPort;

    // The identity of the adapter last opened under this port (empty if none).
    TUsbIdentity Remembered(const QString& port) const;

    // Reopen by itself instead of offering (the user's choice, kept in the
    // settings).
    static bool AutoReopen();
    static void SetAutoReopen(bool on);

    bool Watching() const;
    QString LostPort() const { return lostPort_; }
    QString OfferedPort() const { return offered_; }
    // How long after the last change in the device folder the new entries
    // are looked at (udev sets the group and mode just after the node).
    void SetSettleMs(int ms);

signals:
    // The adapter is back under this port: the user may open it.
    void Offer(const QString& port);
    // The offered port is gone again, or a port was opened.
    void OfferWithdrawn();
    void LogLine(const QString& text, rzk::LogKind kind);

private:
    void OnChanged(const QString& name);
    void OnRemoved(const QString& name);
    void Settle();
    void Withdraw();
    // The port text for an entry of the watched folder, in the form the user
    // gave the lost port (a bare name or a path).
    QString PortForEntry(const QString& name) const;
    bool Matches(const QString& port) const;

    TSystemRoots roots_;
    std::map<QString, TUsbIdentity> remembered_;
    TDevWatcher* watcher_ = nullptr;
    QTimer* settle_ = nullptr;
    QSet<QString> pending_;
    QString openPort_;  // the port open now, as the user gave it
    QString lostPort_;
    TUsbIdentity lostIdentity_;
    QString offered_;
    QString autoTried_;  // reopened by itself without success: offered only, until it goes again
};

}  // namespace rzk
