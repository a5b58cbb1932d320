#pragma once
// A link without a port for the settings windows' tests: it keeps every text
// a window sends (requests, private requests, polls) in order, lets the test
// set the exchange state, and hands replies to the windows through a real
// reply router, as the dispatch does. An answer ends the exchange it answers
// unless its handling sends the next step, as on the real link.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>

#include <deque>
#include <initializer_list>
#include <string>

#include "link/device_link.h"
#include "link/reply_router.h"
#include "link/wire_text.h"
#include "protocol/dispatch.h"
#include "protocol/frame.h"
#include "protocol/receive.h"
#include "ui/controls/alerts.h"
#include "ui/controls/qstring_print.h"
#include "ui/main/main_window.h"

namespace rzk::test {

// A frame text as the dispatch receives it: "$" + body + checksum, no LF.
inline std::string ReplyFrame(const std::string& body)
{
    std::string framed = AddChecksum("$" + body);
    framed.pop_back();
    return framed;
}

class FakeLink : public DeviceLink, public LogTarget {
public:
    FakeLink() { router_.Attached().log = this; }

    // ---- the face
    void SendCommand(const std::string& text) override
    {
        if (!Open())
            return;
        // Sent while an answer is handled: the exchange goes on.
        if (handlingAnswer_) {
            chainGoesOn_ = true;
            SetState(LinkState::Waiting);
        }
        sent_.push_back(text);
    }
    bool BeginRequest(std::size_t = kTypicalCommandBytes) override
    {
        if (state_ == LinkState::Waiting)
            return false;
        if (Open())
            SetState(LinkState::Waiting);
        return true;
    }
    bool SendRequest(const std::string& text) override
    {
        if (!BeginRequest())
            return false;
        SendCommand(text);
        return true;
    }
    bool SendPrivateRequest(const std::string& text, PrivateAnswer answer) override
    {
        if (state_ == LinkState::Waiting || !Open())
            return false;
        SetState(LinkState::Waiting);
        privateAnswer_ = std::move(answer);
        sent_.push_back(text);
        return true;
    }
    void SendPollCommand(const std::string& text) override
    {
        if (Open())
            sent_.push_back(text);
    }
    void ForgetStatusClockError() override { ++clockErrorsForgotten; }
    void SendNextInitialRequest() override
    {
        Shared().activeWindow = kMainWindow;
        SendCommand(InitialRequest(initialRequestCounter_++));
    }
    LinkState State() const override { return state_; }
    bool CanSend() const override { return state_ != LinkState::Waiting && !writing_; }
    bool Writing() const override { return writing_; }

    // ---- the test's side
    void SetState(LinkState state)
    {
        if (state_ == state)
            return;
        state_ = state;
        emit StateChanged(state);
    }
    void OpenPort() { SetState(LinkState::Idle); }
    void ClosePort()
    {
        SetWriting(false);
        SetState(LinkState::Closed);
    }
    void SetWriting(bool writing)
    {
        if (writing_ == writing)
            return;
        writing_ = writing;
        emit WritingChanged(writing);
    }

    // The next text sent, as the window gave it (no checksum, no LF).
    std::string NextSent()
    {
        if (sent_.empty())
            return "<nothing>";
        std::string text = std::move(sent_.front());
        sent_.pop_front();
        return text;
    }
    bool NothingSent() const { return sent_.empty(); }

    // A reply handed to the dispatch; the exchange stays as it is.
    void Reply(const std::string& body) { HandleReply(ReplyFrame(body), router_); }
    // The answer to the exchange that waits: it ends unless its handling
    // sends the next step.
    void Answer(const std::string& body)
    {
        const bool answers = state_ == LinkState::Waiting;
        handlingAnswer_ = answers;
        chainGoesOn_ = false;
        Reply(body);
        handlingAnswer_ = false;
        if (answers && !chainGoesOn_ && state_ == LinkState::Waiting)
            SetState(LinkState::Idle);
    }
    // The answer time ran out (a private request gets nothing).
    void AnswerTimeOut()
    {
        if (state_ != LinkState::Waiting)
            return;
        if (PrivateAnswer answer = std::move(privateAnswer_)) {
            privateAnswer_ = nullptr;
            SetState(LinkState::Idle);
            answer(std::nullopt);
            return;
        }
        SetState(LinkState::Idle);
        AddLog("РЗК не ответил на команду", LogKind::Error);
        emit RequestUnanswered();
    }

    TReplyRouter& Router() { return router_; }

    // The log the dispatch wrote: colour name and text of each line.
    const QStringList& LogLines() const { return log_; }
    void AddLog(const std::string& text, LogKind kind) override
    {
        log_ << LogColor(kind).name() + " " + QString::fromStdString(text);
    }
    void AddDeviceLog(const std::string& bytes, LogKind kind) override
    {
        log_ << LogColor(kind).name() + " " + FromWire(bytes);
    }

    int clockErrorsForgotten = 0;

private:
    bool Open() const { return state_ != LinkState::Closed && state_ != LinkState::Lost; }

    TReplyRouter router_{*this};
    LinkState state_ = LinkState::Closed;
    bool writing_ = false;
    bool handlingAnswer_ = false;
    bool chainGoesOn_ = false;
    int initialRequestCounter_ = 0;
    PrivateAnswer privateAnswer_;
    std::deque<std::string> sent_;
    QStringList log_;
};

// A window test's ground: the fake link, the alerts recorder, and the helpers
// the tests read as a user would (a reply, the next command sent).
class FakeLinkTest : public ::testing::Test {
protected:
    SharedSettings& Shared() { return link.Shared(); }
    void OpenPort() { link.OpenPort(); }
    // A reply as the link hands it to the dispatch.
    void Reply(const std::string& body) { link.Reply(body); }
    // The next command the window sent.
    std::string NextCommand() { return link.NextSent(); }
    void ExpectNothingSent() { EXPECT_EQ(link.NextSent(), "<nothing>"); }
    QStringList LogLines() const { return link.LogLines(); }
    // Numbers 1, 2, ... as a telephone reply brought them (the main window's
    // panel puts them into the device state).
    void NumbersRead(std::initializer_list<const char*> digits)
    {
        int index = 0;
        for (const char* number : digits)
            link.Device().SetNumber(index++, QString::fromLatin1(number));
    }

    AlertRecorder alerts;
    FakeLink link;
};

}  // namespace rzk::test
