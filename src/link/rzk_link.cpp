#include "link/rzk_link.h"

#include <QTimer>

#include "link/link_errors.h"
#include "protocol/bytes.h"
#include "protocol/convert.h"
#include "protocol/frame.h"
#include "protocol/receive.h"
#include "serial/bcport.h"

namespace rzk {

namespace {
constexpr int kQuietIntervalMs = 150;
constexpr int kDeviceAnswerMs = 3000;
constexpr int kLineBitsPerSecond = 9600;
}  // namespace

int AnswerTimeMs(std::size_t commandBytes, int bitsPerSecond)
{
    if (bitsPerSecond <= 0)
        return kDeviceAnswerMs;
    const long long lineMs = (static_cast<long long>(commandBytes) * 10 * 1000 + bitsPerSecond - 1) / bitsPerSecond;
    return kDeviceAnswerMs + static_cast<int>(std::min<long long>(lineMs, 60'000));
}

RzkLink::RzkLink(QObject* parent) : DeviceLink(parent)
{
    BComPort1 = new TBComPort(this);
    BComPort1->setObjectName(QStringLiteral("BComPort1"));
    BComPort1->SetPort("COM2");
    BComPort1->SetBaudRate(br9600);
    BComPort1->SetByteSize(bs8);
    BComPort1->SetParity(paNone);
    BComPort1->SetStopBits(sb1);
    BComPort1->SetInBufSize(2048);
    BComPort1->SetOutBufSize(2048);
    BComPort1->SetSyncMethod(smThreadSync);
    TComTimeouts timeouts;
    timeouts.SetReadInterval(-1);
    timeouts.SetReadTotalMultiplier(0);
    timeouts.SetReadTotalConstant(0);
    timeouts.SetWriteTotalMultiplier(100);
    timeouts.SetWriteTotalConstant(1000);
    BComPort1->SetTimeouts(timeouts);
    BComPort1->OnRxChar = [this](TBComPort* sender, int count) { BComPort1RxChar(sender, count); };
    BComPort1->OnError = [this](TBComPort*, TComErrors errors) { OnPortError(errors.Contains(ceIO)); };
    BComPort1->OnTxEmpty = [this](TBComPort*) { WriteProgress(); };

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kQuietIntervalMs);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    AnswerTimer = new QTimer(this);
    AnswerTimer->setObjectName(QStringLiteral("AnswerTimer"));
    AnswerTimer->setSingleShot(true);
    connect(AnswerTimer, &QTimer::timeout, this, [this] { AnswerTimerTimer(); });

    WriteTimer = new QTimer(this);
    WriteTimer->setObjectName(QStringLiteral("WriteTimer"));
    WriteTimer->setSingleShot(true);
    WriteTimer->setTimerType(Qt::PreciseTimer);
    connect(WriteTimer, &QTimer::timeout, this, [this] { WriteProgress(); });
}

RzkLink::~RzkLink()
{
    BComPort1->OnRxChar = nullptr;
    BComPort1->OnError = nullptr;
    BComPort1->OnTxEmpty = nullptr;
    BComPort1->Close();
    writes_.clear();
    FreeTransfer(transfer_);
}

void RzkLink::RunStep(const std::function<void()>& step)
{
    if (guard_) {
        guard_(step);
        return;
    }
    try {
        step();
    } catch (const std::exception& e) {
        emit StepFailed(ExceptionText(e));
    } catch (...) {
        emit StepFailed(UnknownErrorText());
    }
}

void RzkLink::SetState(LinkState state)
{
    if (state != LinkState::Waiting) {
        AnswerTimer->stop();
        waitWriteDue_ = false;
    }
    // The port went away under a private request: it gets no answer.
    if ((state == LinkState::Closed || state == LinkState::Lost) && privateAnswer_) {
        QMetaObject::invokeMethod(
            this, [answer = std::move(privateAnswer_)] { answer(std::nullopt); }, Qt::QueuedConnection);
        privateAnswer_ = nullptr;
    }
    if (state_ == state)
        return;
    state_ = state;
    emit StateChanged(state);
}

void RzkLink::OpenPort(const std::string& port)
{
    ClosePort();
    BComPort1->SetPort(port);
    BComPort1->Open();  // EComPort goes to the caller; the state stays closed
    if (BComPort1->IsOpen())
        SetState(LinkState::Idle);
}

const std::string& RzkLink::PortName() const
{
    return BComPort1->Port();
}

bool RzkLink::IsOpen() const
{
    return BComPort1->IsOpen();
}

void RzkLink::ClosePort()
{
    BComPort1->Close();
    DropWrites();
    DropUnfinishedReply();
    SetState(LinkState::Closed);
}

void RzkLink::DropUnfinishedReply()
{
    // What the closed port left in the receive buffer belongs to no reply
    // that can still come: it must not be joined to the first reply of the
    // next session, nor reported later as a broken reply.
    Timer1->stop();
    receiveBuffer_.clear();
}

void RzkLink::OnPortError(bool deviceLost)
{
    // Runs inside the port's delivery; the port is closed once the delivery
    // is over. Line errors of a device that is still there change nothing.
    if (!deviceLost)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (state_ == LinkState::Closed || state_ == LinkState::Lost)
                return;
            BComPort1->Close();
            DropWrites();
            // A reply that arrived whole before the loss is handled now, as
            // the quiet interval would have; the beginning of one that the
            // loss cut off is dropped: the loss is reported, not a broken reply.
            if (Timer1->isActive() && ClassifyBuffer(receiveBuffer_) == BufferKind::Frame &&
                VerifiedFrame(receiveBuffer_))
                Timer1Timer();
            DropUnfinishedReply();
            SetState(LinkState::Lost);
            emit PortLost();
        },
        Qt::QueuedConnection);
}

void RzkLink::SendCommand(const std::string& text)
{
    Send(text, SentKind::Command);
}

void RzkLink::Send(const std::string& text, SentKind kind)
{
    if (!BComPort1->IsOpen())
        return;
    const std::string wire = Contains(receiveBuffer_, "$DEDAV") ? text : AddChecksum(text);
    // A handler that sends while it handles the answer of a request carries
    // the exchange on: the link waits for the answer to this command.
    if (handlingAnswer_) {
        chainGoesOn_ = true;
        StartWaiting(wire.size());
    }
    bool answerAfter = false;
    if (kind == SentKind::Command && waitWriteDue_) {
        answerAfter = true;
        waitWriteDue_ = false;
    }
    writes_.push_back(PendingWrite{wire, kind, answerAfter});
    if (writes_.size() > 1 || finishingWrite_)
        return;  // follows the write that is leaving now
    emit WritingChanged(true);
    try {
        if (StartWrite())
            WriteDone();
    } catch (...) {
        // Nothing of it counts as sent; the caller hears of the failure.
        DropWrites();
        throw;
    }
}

bool RzkLink::StartWrite()
{
    // The text stays where it is (the front of the queue) until it has left.
    if (!transfer_)
        transfer_ = NewTransfer();
    BComPort1->BeginWriteText(writes_.front().wire, transfer_);
    if (BComPort1->TransferDone(transfer_))
        return true;
    ArmWriteTimer();
    return false;
}

void RzkLink::ArmWriteTimer()
{
    // The port reports its progress (OnTxEmpty); the write time-out is looked
    // at once it has expired.
    if (!transfer_ || !transfer_->write.limited)
        return;
    const auto deadline = transfer_->start + std::chrono::milliseconds(transfer_->write.totalMs);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    WriteTimer->start(static_cast<int>(std::max<long long>(left.count(), 0)) + 1);
}

void RzkLink::WriteProgress()
{
    if (writes_.empty() || !transfer_)
        return;
    RunStep([this] {
        try {
            if (BComPort1->TransferDone(transfer_))
                WriteDone();
            else
                ArmWriteTimer();
        } catch (...) {
            // The command did not leave whole: what was to follow it is
            // dropped, and a wait for its answer ends.
            if (DropWrites() && state_ == LinkState::Waiting) {
                if (privateAnswer_)
                    FinishPrivate(std::nullopt);
                else
                    SetState(LinkState::Idle);
            }
            throw;
        }
    });
}

void RzkLink::WriteDone()
{
    finishingWrite_ = true;
    struct Finished {
        bool& flag;
        ~Finished() { flag = false; }
    } finished{finishingWrite_};
    do {
        WriteTimer->stop();
        // Out of the queue first: the tap and Sent's receivers may send.
        const PendingWrite write = std::move(writes_.front());
        writes_.pop_front();
        traffic_.TapSent(write.wire, write.kind);
        emit Sent(write.wire);
        // The device answers once it has the whole command: it gets its own
        // time from now at least.
        if (write.answerAfter && state_ == LinkState::Waiting && AnswerTimer->remainingTime() < kDeviceAnswerMs)
            AnswerTimer->start(kDeviceAnswerMs);
        if (writes_.empty()) {
            emit WritingChanged(false);
            return;
        }
    } while (StartWrite());
}

bool RzkLink::DropWrites()
{
    WriteTimer->stop();
    bool waitsForOne = false;
    for (const PendingWrite& write : writes_)
        waitsForOne = waitsForOne || write.answerAfter;
    const bool wasWriting = !writes_.empty();
    writes_.clear();
    FreeTransfer(transfer_);
    if (wasWriting)
        emit WritingChanged(false);
    return waitsForOne;
}

bool RzkLink::WaitWriteLeaving() const
{
    for (const PendingWrite& write : writes_)
        if (write.answerAfter)
            return true;
    return false;
}

bool RzkLink::BeginRequest(std::size_t commandBytes)
{
    if (state_ == LinkState::Waiting)
        return false;
    // With the port closed the request is dropped as every send is.
    if (BComPort1->IsOpen())
        StartWaiting(commandBytes);
    return true;
}

bool RzkLink::SendRequest(const std::string& text)
{
    if (!BeginRequest(text.size() + 3))
        return false;
    try {
        SendCommand(text);
    } catch (...) {
        // Nothing went out: no answer to wait for.
        if (state_ == LinkState::Waiting)
            SetState(LinkState::Idle);
        throw;
    }
    return true;
}

bool RzkLink::SendPrivateRequest(const std::string& text, PrivateAnswer answer)
{
    if (state_ == LinkState::Waiting || !BComPort1->IsOpen())
        return false;
    lateAnswerUntil_ = {};
    StartWaiting(text.size() + 3);
    privateAnswer_ = std::move(answer);
    try {
        SendCommand(text);
    } catch (...) {
        privateAnswer_ = nullptr;
        if (state_ == LinkState::Waiting)
            SetState(LinkState::Idle);
        throw;
    }
    return true;
}

void RzkLink::FinishPrivate(const std::optional<std::string>& frame)
{
    PrivateAnswer answer = std::move(privateAnswer_);
    privateAnswer_ = nullptr;
    if (state_ == LinkState::Waiting)
        SetState(LinkState::Idle);
    if (answer)
        answer(frame);
}

void RzkLink::StartWaiting(std::size_t commandBytes)
{
    SetState(LinkState::Waiting);
    // Counted from now, with the command's time on the line; the end of the
    // command's write gives the device at least its own time again.
    AnswerTimer->start(AnswerTimeMs(commandBytes, kLineBitsPerSecond));
    waitWriteDue_ = true;
}

void RzkLink::AnswerTimerTimer()
{
    if (state_ != LinkState::Waiting)
        return;
    // The command is still leaving: its answer time starts when it has left
    // (a write that cannot leave fails with its own time-out).
    if (WaitWriteLeaving())
        return;
    if (privateAnswer_) {
        lateAnswerUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeviceAnswerMs);
        emit RequestUnanswered();
        FinishPrivate(std::nullopt);
        return;
    }
    SetState(LinkState::Idle);
    emit LogLine(QStringLiteral("РЗК не ответил на команду"), LogKind::Error);
    emit RequestUnanswered();
}

void RzkLink::SendNextInitialRequest()
{
    Shared().activeWindow = kMainWindow;
    const int value = initialRequestCounter_;
    if (initialRequestCounter_ < 1000)  // the value only matters up to 3
        ++initialRequestCounter_;
    SendCommand(InitialRequest(value));
}

void RzkLink::BComPort1RxChar(TBComPort* sender, int count)
{
    std::string received;
    sender->ReceiveText(received, count);
    traffic_.TapReceived(received);
    AppendToBuffer(receiveBuffer_, received);
    Timer1->start();
}

void RzkLink::Timer1Timer()
{
    Timer1->stop();
    // No box opens while a reply is handled (the windows' guard): one asked
    // for (a reply field that is not a number, a write that fails) opens from
    // the event loop once the handling has returned. Whatever a step raises (a write that fails, a reply field that is
    // not a number) ends that step only: the buffer has been emptied before, so the failed text never spoils the next
    // reply.
    RunStep([this] {
        const BufferKind kind = ClassifyBuffer(receiveBuffer_);
        if (kind == BufferKind::Probe || kind == BufferKind::Confirmation)
            traffic_.TapQuiet(receiveBuffer_, kind, false);
        switch (kind) {
        case BufferKind::Probe:
            receiveBuffer_.clear();
            Send(std::string(kProbeAnswer), SentKind::ProbeAnswer);
            break;
        case BufferKind::Confirmation:
            receiveBuffer_.clear();
            // The device started anew: a private request gets no answer.
            if (privateAnswer_)
                FinishPrivate(std::nullopt);
            lateAnswerUntil_ = {};
            emit LogLine(QStringLiteral("Установлено соединение с РЗК"), LogKind::Info);
            initialRequestCounter_ = 0;
            // The initial reads are one exchange: no request cuts into them.
            if (BComPort1->IsOpen())
                StartWaiting(InitialRequest(0).size() + 3);
            SendNextInitialRequest();
            break;
        case BufferKind::Frame: {
            // Taken out of the buffer first: characters that arrive while the
            // reply is handled start the next buffer.
            std::string buffer;
            buffer.swap(receiveBuffer_);
            DispatchBuffer(buffer);
            break;
        }
        case BufferKind::Nothing:
            break;
        }
    });
    // The line is quiet and the reply handled: the monitor shows it now.
    traffic_.TapQuietDone();
}

void RzkLink::DispatchBuffer(const std::string& buffer)
{
    const std::optional<std::string> frame = VerifiedFrame(buffer);
    traffic_.TapQuiet(buffer, BufferKind::Frame, frame.has_value());
    const bool pollAnswer = frame && IsPollAnswer(*frame);
    // The answer to a private request, or one that came after its time, goes
    // to its sender alone (a broken one as none).
    if (!pollAnswer && (privateAnswer_ || LateAnswerDue())) {
        if (frame)
            emit ReplyReceived(*frame);
        if (privateAnswer_ && state_ == LinkState::Waiting)
            FinishPrivate(frame);
        else
            lateAnswerUntil_ = {};
        return;
    }
    // Any frame, good or broken, answers the request the link waits for,
    // except the answers to the test window's poll; the exchange goes on only
    // if a handler sends its next step.
    const bool answers = state_ == LinkState::Waiting && !pollAnswer;
    handlingAnswer_ = answers;
    chainGoesOn_ = false;
    struct EndOfAnswer {
        RzkLink& link;
        bool answers;
        ~EndOfAnswer()
        {
            link.handlingAnswer_ = false;
            if (answers && !link.chainGoesOn_ && link.state_ == LinkState::Waiting)
                link.SetState(LinkState::Idle);
        }
    } endOfAnswer{*this, answers};

    if (!frame) {
        emit LogLine(QStringLiteral("Несовпадение контрольной суммы"), LogKind::Error);
        return;
    }
    emit ReplyReceived(*frame);
    if (!context_)
        return;
    if (CharAt(*frame, 2) != '~' && CharAt(*frame, 5) == 'T')
        HandleStatusReply(*frame);
    else
        HandleReply(*frame, *context_);
}

void RzkLink::SendPollCommand(const std::string& text)
{
    if (Contains(text, "#MRN"))
        pollSensorAnswerDue_ = true;
    Send(text, SentKind::Poll);
}

bool RzkLink::IsPollAnswer(const std::string& frame)
{
    if (CharAt(frame, 2) == '~') {
        const bool due = pollSensorAnswerDue_;
        pollSensorAnswerDue_ = false;
        return due;
    }
    const char code = CharAt(frame, 5);
    return code == 'T' || code == 'W';
}

void RzkLink::HandleStatusReply(const std::string& frame)
{
    // The poll brings a status reply every two seconds: a device clock that
    // is not a number would raise one error box on top of the other.
    try {
        HandleReply(frame, *context_);
    } catch (const EConvertError&) {
        if (statusClockErrorShown_)
            return;
        statusClockErrorShown_ = true;
        throw;
    }
    statusClockErrorShown_ = false;
}

}  // namespace rzk
