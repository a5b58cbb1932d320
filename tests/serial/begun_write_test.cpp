// A write begun without waiting (BeginWrite, then TransferDone on each
// OnTxEmpty): a text larger than the device takes at once goes on as the
// device makes room, every byte in order, and the UI thread never waits.
#include "serial/bcport.h"

#include "serial/pty_pair.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace rzk {
namespace {

using test::PtyPair;

TEST(BegunWrite, ALongTextGoesOnAsTheDeviceMakesRoom)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.Open();
    std::string text(256 * 1024, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    TransferRecord* t = NewTransfer();
    int reports = 0;
    bool done = false;
    port.OnTxEmpty = [&](TBComPort*) {
        ++reports;
        done = done || port.TransferDone(t);
    };
    const int first = port.BeginWriteText(text, t);
    ASSERT_LT(first, static_cast<int>(text.size()));  // the terminal took only part of it
    EXPECT_FALSE(port.TransferDone(t));
    // The device side reads slowly; the rest follows as room comes.
    std::string got;
    char buf[4096];
    for (int i = 0; i < 4000 && got.size() < text.size(); ++i) {
        const ssize_t k = read(pty.Master(), buf, sizeof buf);
        if (k > 0)
            got.append(buf, static_cast<std::size_t>(k));
        QTest::qWait(1);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text);
    EXPECT_GE(reports, 2);
    EXPECT_EQ(port.AwaitTransfer(t), static_cast<int>(text.size()));
    FreeTransfer(t);
    port.Close();
}

}  // namespace
}  // namespace rzk
