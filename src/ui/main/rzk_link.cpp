/*
 * Owns the serial port and turns its stream into replies. Each burst of characters is appended to
 * the receive buffer and restarts a single-shot quiet timer; only when 150 ms pass without new
 * input is the buffer classified and handled. A probe is answered, a confirmation starts the
 * initial read sequence from counter 0, and a frame is checked, announced by ReplyReceived and
 * then handed to the reply context. Commands go out with a checksum except while "$DEDAV" sits in
 * the receive buffer.
 */
#include "ui/main/rzk_link.h"

#include <QTimer>

#include "protocol/bytes.h"
#include "protocol/frame.h"
#include "protocol/receive.h"
#include "serial/bcport.h"
#include "ui/main/app_errors.h"

namespace rzk {

namespace {
constexpr int kQuietIntervalMs = 150;
}

RzkLink::RzkLink(QObject* parent) : QObject(parent)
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

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kQuietIntervalMs);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

RzkLink::~RzkLink()
{
    // The callback is dropped before Close so no arriving characters reach a link that is being
    // destroyed.
    BComPort1->OnRxChar = nullptr;
    BComPort1->Close();
}

void RzkLink::SendCommand(const std::string& text)
{
    if (!BComPort1->IsOpen())
        return;
    if (Contains(receiveBuffer_, "$DEDAV"))
        BComPort1->SendText(text);
    else
        BComPort1->SendText(AddChecksum(text));
}

void RzkLink::SendNextInitialRequest()
{
    shared_.activeWindow = kMainWindow;
    // The value before the increment is sent: from 0 it sends request 0 and leaves 1; the cap
    // keeps the counter from overflowing.
    const int value = initialRequestCounter_;
    if (initialRequestCounter_ < 1000)  // the value only matters up to 3
        ++initialRequestCounter_;
    SendCommand(InitialRequest(value));
}

void RzkLink::BComPort1RxChar(TBComPort* sender, int count)
{
    std::string received;
    sender->ReceiveText(received, count);
    AppendToBuffer(receiveBuffer_, received);
    // Each arrival restarts the timer, so a reply is handled only after the line has been quiet
    // for kQuietIntervalMs.
    Timer1->start();
}

void RzkLink::Timer1Timer()
{
    Timer1->stop();
    // Whatever a step raises (a write that fails, a reply field that is not a
    // number) ends that step only: the buffer has been emptied before, so the
    // failed text never spoils the next reply.
    RunGuarded([this] {
        switch (ClassifyBuffer(receiveBuffer_)) {
        case BufferKind::Probe:
            // Emptied before answering so the same probe is not seen again at the next timeout.
            receiveBuffer_.clear();
            SendCommand(std::string(kProbeAnswer));
            break;
        case BufferKind::Confirmation:
            receiveBuffer_.clear();
            emit LogLine(QStringLiteral("Установлено соединение с РЗК"), LogKind::Info);
            // Each confirmation restarts the read sequence from its first request.
            initialRequestCounter_ = 0;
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
}

void RzkLink::DispatchBuffer(const std::string& buffer)
{
    const std::optional<std::string> frame = VerifiedFrame(buffer);
    // A frame failing its checksum is logged and dropped; the buffer was already emptied by the
    // caller.
    if (!frame) {
        emit LogLine(QStringLiteral("Несовпадение контрольной суммы"), LogKind::Error);
        return;
    }
    // Listeners get the frame before HandleReply acts on it; with no context that is all that
    // happens.
    emit ReplyReceived(*frame);
    if (context_)
        HandleReply(*frame, *context_);
}

}  // namespace rzk
