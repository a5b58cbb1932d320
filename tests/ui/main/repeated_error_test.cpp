// A device that repeats a bad reply (a good checksum around a count that is
// not a number) hundreds of times while the first error box is still open.
// The recorder plays a box that stays open (a nested event loop, as a real
// modal box): no box may be asked for while the reply is handled, no second
// box may open on top of the first, and the repeats are counted in it.
#include "ui/main/main_window_fixture.h"

#include <QTimer>

#include <chrono>

#include "link/link_tap.h"
#include "link_probe.h"

namespace rzk::test {
namespace {

// Tells whether the link is inside its reply handling (the quiet timer's work).
class HandlingTap : public LinkTap {
public:
    void TapSent(std::string_view, SentKind) override {}
    void TapReceived(std::string_view) override {}
    void TapQuiet(std::string_view, BufferKind, bool) override { handling = true; }
    void TapQuietDone() override
    {
        handling = false;
        ++handled;
    }
    bool handling = false;
    int handled = 0;
};

class HandlingAwareRecorder : public AlertRecorder {
public:
    explicit HandlingAwareRecorder(const HandlingTap& tap) : tap_(tap) {}
    void Show(const Alert& alert, QWidget* parent) override
    {
        if (tap_.handling)
            ++askedWhileHandling;
        AlertRecorder::Show(alert, parent);
    }
    int askedWhileHandling = 0;

private:
    const HandlingTap& tap_;
};

class RepeatedError : public MainWindowTest {
protected:
    HandlingTap tap;
    HandlingAwareRecorder boxes{tap};
};

TEST_F(RepeatedError, OneBoxHoldsTheRepeatsOfABadReply)
{
    OpenPort();
    form->Link().SetTap(&tap);
    // A short quiet interval, so that hundreds of replies pass quickly; the
    // device sends each once the last has been handled, so that each is one
    // reply of its own.
    LinkProbe::Timer1(form->Link())->setInterval(20);
    constexpr int kReplies = 300;
    int sent = 0;
    auto lastSent = std::chrono::steady_clock::now();
    const auto since = [](auto t) { return std::chrono::steady_clock::now() - t; };
    QTimer device_;
    QObject::connect(&device_, &QTimer::timeout, [&] {
        // The next reply once the last has been handled, or, should its
        // handling be held up (a box open inside it), once the line has been
        // quiet a while.
        if (sent < kReplies && (tap.handled >= sent || since(lastSent) > std::chrono::milliseconds(60))) {
            device.Reply("RZScXX");
            ++sent;
            lastSent = std::chrono::steady_clock::now();
        }
    });
    device_.start(3);
    // The first box stays open until every reply has come and been handled.
    int replies = 0;
    QObject::connect(&form->Link(), &RzkLink::ReplyReceived, [&](const std::string&) { ++replies; });
    const auto allSent = [&] {
        return sent >= kReplies && since(lastSent) > std::chrono::milliseconds(100) &&
               !LinkProbe::Timer1(form->Link())->isActive();
    };
    boxes.KeepOpenUntil(allSent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return allSent() && boxes.OpenNow() == 0; }, 120000))
        << replies << " replies, " << sent << " sent, " << boxes.All().size() << " boxes";
    device_.stop();
    QTest::qWait(50);

    EXPECT_EQ(boxes.askedWhileHandling, 0);
    EXPECT_EQ(boxes.MostOpenAtOnce(), 1);
    ASSERT_EQ(boxes.All().size(), 1);
    EXPECT_EQ(boxes.All().front().kind, AlertKind::Application);
    EXPECT_TRUE(boxes.Last().contains(QStringLiteral("XX"))) << boxes.Last().toStdString();
    // Each reply that came whole raised the error once (a reply the busy
    // machine split in two fails its checksum instead).
    EXPECT_GE(replies, kReplies * 9 / 10);
    EXPECT_EQ(boxes.LastRepeats(), replies - 1);
    EXPECT_EQ(boxes.LastShownText(), WithRepeats(boxes.Last(), replies - 1));

    // The program goes on: "Пуск" opens the port afresh.
    form->Link().SetTap(nullptr);
    Click("sButton1");
    EXPECT_TRUE(form->Link().IsOpen());
}

TEST_F(RepeatedError, AfterTheBoxClosesItsMessageWaitsAWhileWithItsRepeatsCounted)
{
    OpenPort();
    form->Link().SetTap(&tap);
    LinkProbe::Timer1(form->Link())->setInterval(20);
    const auto replyAndWait = [&] {
        const int before = tap.handled;
        device.Reply("RZScXX");
        ASSERT_TRUE(QTest::qWaitFor([&] { return tap.handled > before; }, 5000));
        QTest::qWait(10);  // a box asked for is opened from the event loop
    };
    // Each box closes at once, as a user who presses "OK" at once.
    replyAndWait();
    ASSERT_EQ(boxes.All().size(), 1);
    // Right after it closed the device repeats itself: the user gets time to
    // stop the port rather than a box every reply.
    constexpr int kQuiet = 5;
    for (int k = 0; k < kQuiet; ++k)
        replyAndWait();
    EXPECT_EQ(boxes.All().size(), 1);
    // Once that time is over one box comes, counting the repeats after its first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.All().size() == 2; }, 3000));
    EXPECT_EQ(boxes.LastShownText(), WithRepeats(boxes.All().front().text, kQuiet - 1));
    QTest::qWait(100);
    EXPECT_EQ(boxes.All().size(), 2);
    EXPECT_EQ(boxes.askedWhileHandling, 0);
    form->Link().SetTap(nullptr);
}

TEST(RepeatCount, TheWordFollowsTheNumber)
{
    const std::vector<std::pair<int, const char*>> cases{
        {0, "Ошибка"},
        {1, "Ошибка (повторилось 1 раз)"},
        {2, "Ошибка (повторилось 2 раза)"},
        {4, "Ошибка (повторилось 4 раза)"},
        {5, "Ошибка (повторилось 5 раз)"},
        {12, "Ошибка (повторилось 12 раз)"},
        {22, "Ошибка (повторилось 22 раза)"},
        {111, "Ошибка (повторилось 111 раз)"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(WithRepeats(QStringLiteral("Ошибка"), n), QString::fromUtf8(text)) << n;
}

}  // namespace
}  // namespace rzk::test
