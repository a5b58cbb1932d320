#pragma once
// The link to the device: the one port object BComPort1, the receive buffer,
// the 150 ms quiet timer Timer1, SendCommand, the handshake and the initial
// read sequence. It owns no widgets: the main window owns it and gives it the
// reply context (itself); tests drive it with a context of their own.
#include <QObject>
#include <QString>

#include <string>

#include "protocol/dispatch.h"
#include "protocol/tagged_block.h"

class QTimer;

namespace rzk {

class TBComPort;

class RzkLink : public QObject {
    Q_OBJECT
public:
    explicit RzkLink(QObject* parent = nullptr);
    ~RzkLink() override;

    // Where verified replies go (HandleReply). Without a context replies are
    // verified and announced by ReplyReceived only.
    void SetReplyContext(ReplyContext* context) { context_ = context; }

    // Frames the command (checksum and LF) and writes it; nothing while the
    // port is closed. While "$DEDAV" sits in the receive buffer the text goes
    // out as it is. Raises EComPort when the port fails to write.
    void SendCommand(const std::string& text);

    // Sets the active settings window to the main window and sends the
    // request of the initial read sequence that the counter names, advancing
    // the counter.
    void SendNextInitialRequest();
    int InitialRequestCounter() const { return initialRequestCounter_; }
    void SetInitialRequestCounter(int value) { initialRequestCounter_ = value; }

    // The active settings window number and the decimal-point position.
    SharedSettings& Shared() { return shared_; }
    const SharedSettings& Shared() const { return shared_; }

    const std::string& ReceiveBuffer() const { return receiveBuffer_; }

    TBComPort* BComPort1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Handlers (public so that tests can call them directly).
    void BComPort1RxChar(TBComPort* sender, int count);
    void Timer1Timer();

signals:
    // A line for the log, with its kind (the main window picks the colour).
    void LogLine(const QString& text, rzk::LogKind kind);
    // A frame that passed its checksum test, just before its dispatch.
    void ReplyReceived(const std::string& frame);

private:
    void DispatchBuffer(const std::string& buffer);

    ReplyContext* context_ = nullptr;
    SharedSettings shared_;
    std::string receiveBuffer_;
    int initialRequestCounter_ = 0;
};

}  // namespace rzk
