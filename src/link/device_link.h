#pragma once
// The link as windows and sessions see it: sending a request, a private
// request and the test window's poll, the state of the exchange that every
// sending button follows, the active settings window number and the shared
// device state. The port, the timers and the reply handling stay behind it
// (RzkLink); window tests put a fake in its place.
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "link/device_state.h"
#include "protocol/dispatch.h"
#include "protocol/tagged_block.h"

namespace rzk {

enum class LinkState { Closed, Idle, Waiting, Lost };

class DeviceLink : public QObject {
    Q_OBJECT
public:
    explicit DeviceLink(QObject* parent = nullptr) : QObject(parent) {}

    // Frames the command (checksum and LF) and writes it; nothing while the
    // port is closed. Raises EComPort when the port fails to write.
    virtual void SendCommand(const std::string& text) = 0;

    // A request the user started: false, and nothing is sent, while another
    // exchange is waiting for its answer. Otherwise sent as SendCommand does;
    // with the port open the link then waits for the answer.
    virtual bool SendRequest(const std::string& text) = 0;
    // The same for a request that the caller then sends with SendCommand:
    // false while another exchange is waiting.
    static constexpr std::size_t kTypicalCommandBytes = 32;
    virtual bool BeginRequest(std::size_t commandBytes = kTypicalCommandBytes) = 0;

    // A request whose answer goes to the caller alone and never to the
    // dispatch: the verified frame text, or nothing when no answer came (see
    // RzkLink). False, and nothing is sent, while another exchange waits or
    // the port is closed.
    using PrivateAnswer = std::function<void(const std::optional<std::string>& frame)>;
    virtual bool SendPrivateRequest(const std::string& text, PrivateAnswer answer) = 0;

    // The test window's poll: never held back and never waited for.
    virtual void SendPollCommand(const std::string& text) = 0;
    // A status clock that is not a number is reported again from now on.
    virtual void ForgetStatusClockError() = 0;

    // The connection's read sequence goes on with its next request (the
    // dispatch asks for it after the version, the mode and the numbers).
    virtual void SendNextInitialRequest() = 0;

    virtual LinkState State() const = 0;
    // True while a request may start (the sending buttons are enabled).
    virtual bool CanSend() const = 0;
    // A text is leaving the port (or waits to follow one that is).
    virtual bool Writing() const = 0;

    // The active settings window number (which window the shared replies
    // reach) and the decimal-point position.
    SharedSettings& Shared() { return shared_; }
    const SharedSettings& Shared() const { return shared_; }

    // What several windows show of the device.
    DeviceState& Device() { return device_; }
    const DeviceState& Device() const { return device_; }

signals:
    // A line for the log, with its kind (the main window picks the colour).
    void LogLine(const QString& text, rzk::LogKind kind);
    // A frame that passed its checksum test, just before its dispatch.
    void ReplyReceived(const std::string& frame);
    // A text written to the port, as it went out (checksum and LF included).
    void Sent(const std::string& wire);
    void StateChanged(rzk::LinkState state);
    // A text began to leave the port, or the last one has left (Writing).
    void WritingChanged(bool writing);
    // A request's answer did not come in its time (after its log line).
    void RequestUnanswered();

private:
    SharedSettings shared_;
    DeviceState device_{shared_};
};

}  // namespace rzk
