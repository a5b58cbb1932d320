#pragma once
// The link to the device: the one port object BComPort1, the receive buffer,
// the 150 ms quiet timer Timer1, SendCommand, the handshake and the initial
// read sequence. It owns no widgets: the main window owns it and gives it the
// reply router; tests drive it with a context of their own. The port and the
// timers are its own: others learn the port's name and whether it is open.
//
// It records the traffic from its start in its ring (Traffic), which the
// traffic monitor shows.
//
// It also knows the state of the exchange, which every sending button
// follows: the port closed, idle, waiting for the answer to a request, or lost
// (the device went away while the port was open). A request the user starts
// (SendRequest) waits for its answer; a handler that sends the next step of a
// chain while it handles that answer (the initial reads, the number write)
// keeps the exchange waiting for the next answer. While it waits, no further
// request starts. An answer that does not come within the answer time ends
// the wait with a red log line. The handshake, the probe's answer and the
// test window's poll go out through SendCommand and are never held back.
//
// A write never holds the UI thread: the link begins it and goes on when the
// port reports that every byte has left; texts sent meanwhile follow it in
// order. Sent (and the tap) report a write once it has left, never one that
// closing the port or a lost device cut off. The answer time of a request
// runs from the end of its command's write.
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "link/device_link.h"
#include "link/link_tap.h"
#include "link/traffic_ring.h"
#include "protocol/dispatch.h"
#include "protocol/tagged_block.h"

class QTimer;

namespace rzk {

class TBComPort;
struct TransferRecord;
struct LinkProbe;

// How long a request waits for its answer: a few seconds for the device, plus
// the time the command takes on the line at the given speed (ten bits a
// character).
int AnswerTimeMs(std::size_t commandBytes, int bitsPerSecond);

class RzkLink : public DeviceLink {
    Q_OBJECT
public:
    explicit RzkLink(QObject* parent = nullptr);
    ~RzkLink() override;

    // The link's own steps (a reply's handling, a write's completion) run
    // through the guard: whatever a step raises ends that step only and
    // leaves the link there. The windows' guard opens no box inside the step
    // and shows the error once it has returned; without a guard the link
    // catches it and reports it by StepFailed.
    using StepGuard = std::function<void(const std::function<void()>& step)>;
    void SetStepGuard(StepGuard guard) { guard_ = std::move(guard); }

    // Where verified replies go (HandleReply). Without a context replies are
    // verified and announced by ReplyReceived only.
    void SetReplyContext(ReplyContext* context) { context_ = context; }

    // The record of every text written, every chunk received and what the
    // quiet timer found, kept from the link's start within its bounds.
    TrafficRing& Traffic() { return traffic_; }
    const TrafficRing& Traffic() const { return traffic_; }
    // Who follows the traffic as the ring records it (the traffic monitor
    // while it is shown; nullptr: nobody): the ring's follower.
    void SetTap(LinkTap* tap) { traffic_.SetFollower(tap); }
    LinkTap* Tap() const { return traffic_.Follower(); }

    // Opens BComPort1 on the given device (EComPort when it cannot) and closes
    // it; the state follows.
    void OpenPort(const std::string& port);
    void ClosePort();
    // The device the port was last opened on (or is to be), and whether it is
    // open now.
    const std::string& PortName() const;
    bool IsOpen() const;

    // Frames the command (checksum and LF) and writes it; nothing while the
    // port is closed. While "$DEDAV" sits in the receive buffer the text goes
    // out as it is. Raises EComPort when the port fails to write.
    void SendCommand(const std::string& text) override;

    // The test window's poll: sent as SendCommand does, never held back and
    // never waited for. Its answers (a status "T", a key "W", and the sensor
    // unit's answer to a "#MRN" command it carried) do not end the wait of a
    // user's request.
    void SendPollCommand(const std::string& text) override;
    // A clock that is not a number in a status reply is reported once, not
    // on every poll, until a status reply with a good clock arrives or this
    // is called (the test window, each time it is shown).
    void ForgetStatusClockError() override { statusClockErrorShown_ = false; }

    // A request the user started: false, and nothing is sent, while another
    // exchange is waiting for its answer. Otherwise sent as SendCommand does;
    // with the port open the link then waits for the answer.
    bool SendRequest(const std::string& text) override;
    // The same for a request that the caller then sends with SendCommand (or
    // SendNextInitialRequest): false while another exchange is waiting.
    bool BeginRequest(std::size_t commandBytes = kTypicalCommandBytes) override;

    // A request whose answer goes to the caller alone and never to the
    // dispatch: the settings backup reads and writes the device's groups this
    // way, so no window's controls change and the active settings window
    // number stays as the windows left it. It is one exchange like any other:
    // false, and nothing is sent, while another exchange waits or the port is
    // closed. The answer gets the verified frame text, or nothing when no
    // answer came in its time, the only answer was broken, the port closed or
    // the device connected anew. An answer that comes after its time is
    // dropped, not dispatched. The answer may send the next private request.
    bool SendPrivateRequest(const std::string& text, PrivateAnswer answer) override;

    LinkState State() const override { return state_; }
    // True while a request may start (the sending buttons are enabled): no
    // exchange waits for its answer and no text is leaving the port.
    bool CanSend() const override { return state_ != LinkState::Waiting && writes_.empty(); }
    // A text is leaving the port (or waits to follow one that is).
    bool Writing() const override { return !writes_.empty(); }

    // Sets the active settings window to the main window and sends the
    // request of the initial read sequence that the counter names, advancing
    // the counter.
    void SendNextInitialRequest() override;
    int InitialRequestCounter() const { return initialRequestCounter_; }
    void SetInitialRequestCounter(int value) { initialRequestCounter_ = value; }

    const std::string& ReceiveBuffer() const { return receiveBuffer_; }

signals:
    // The device went away while the port was open; the port is closed now.
    void PortLost();
    // A step failed and no guard took its error: the error's text.
    void StepFailed(const QString& message);

private:
    // The link's own tests reach the port, the timers and the handlers.
    friend struct LinkProbe;

    TBComPort* BComPort1 = nullptr;
    QTimer* Timer1 = nullptr;
    // Ends a wait for an answer that does not come.
    QTimer* AnswerTimer = nullptr;
    // Looks at a write that has not left when its write time-out expires.
    QTimer* WriteTimer = nullptr;

    void BComPort1RxChar(TBComPort* sender, int count);
    void Timer1Timer();
    void AnswerTimerTimer();
    // The port reported progress of the write (OnTxEmpty), or its time-out
    // expired: finishes it once every byte has left, or fails it.
    void WriteProgress();

    void RunStep(const std::function<void()>& step);
    void SetState(LinkState state);
    void FinishPrivate(const std::optional<std::string>& frame);
    void Send(const std::string& text, SentKind kind);
    void StartWaiting(std::size_t commandBytes);
    void DispatchBuffer(const std::string& buffer);
    bool IsPollAnswer(const std::string& frame);
    void HandleStatusReply(const std::string& frame);
    void OnPortError(bool deviceLost);
    // Empties the receive buffer and stops the quiet timer (the port is closed).
    void DropUnfinishedReply();
    // The write at the front of the queue: begun, and finished at once when
    // the port already has nothing left of it.
    bool StartWrite();
    void ArmWriteTimer();
    // Reports the front write as sent and begins the ones that follow.
    void WriteDone();
    // Drops the writes still queued or leaving; none is reported as sent.
    // True when one of them was the command a wait is for.
    bool DropWrites();
    bool WaitWriteLeaving() const;

    struct PendingWrite {
        std::string wire;
        SentKind kind;
        bool answerAfter;  // the answer time of the wait starts when it has left
    };
    ReplyContext* context_ = nullptr;
    StepGuard guard_;
    TrafficRing traffic_;
    std::string receiveBuffer_;
    int initialRequestCounter_ = 0;
    LinkState state_ = LinkState::Closed;
    bool handlingAnswer_ = false;       // a reply is being dispatched while waiting
    bool chainGoesOn_ = false;          // ... and its handler sent the next step
    bool pollSensorAnswerDue_ = false;  // the poll sent a sensor-unit command
    bool statusClockErrorShown_ = false;
    // Texts to write, in order; the front one is leaving through transfer_.
    std::deque<PendingWrite> writes_;
    TransferRecord* transfer_ = nullptr;
    bool waitWriteDue_ = false;
    bool finishingWrite_ = false;  // WriteDone runs: it begins what is sent meanwhile  // the next command written is
                                   // the one a wait is for
    PrivateAnswer privateAnswer_;  // the private request the link waits for
    // A private request ended without its answer: one that comes until then
    // is dropped.
    std::chrono::steady_clock::time_point lateAnswerUntil_{};
    bool LateAnswerDue() const { return std::chrono::steady_clock::now() < lateAnswerUntil_; }
};

}  // namespace rzk
