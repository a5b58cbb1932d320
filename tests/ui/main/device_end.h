#pragma once
// The device's end of a pseudo-terminal: the program's port opens the slave,
// the test reads what the program sends and answers like the device. Reads
// keep the Qt event loop running, so the port's hand-off, the quiet timer and
// the handlers run while the test waits.
#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <string>
#include <unistd.h>

#include "protocol/frame.h"
#include "serial/pty_pair.h"

namespace rzk::test {

class DeviceEnd {
public:
    bool Ok() const { return pty_.Ok(); }
    const std::string& Path() const { return pty_.Path(); }

    // Sends text as the device does.
    void Write(const std::string& bytes) { pty_.Write(bytes); }
    // The device goes away (cable pulled, adapter unplugged).
    void Hangup() { pty_.CloseMaster(); }
    // A device frame: "$" + body + its checksum + LF.
    void Reply(const std::string& body) { Write(AddChecksum("$" + body)); }

    // The next line the program sent, LF included; empty when none came
    // within the wait.
    std::string ReadLine(int waitMs = 3000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (true) {
            const auto lf = pending_.find('\n');
            if (lf != std::string::npos) {
                std::string line = pending_.substr(0, lf + 1);
                pending_.erase(0, lf + 1);
                return line;
            }
            char buf[512];
            const ssize_t k = read(pty_.Master(), buf, sizeof buf);
            if (k > 0) {
                pending_.append(buf, static_cast<std::size_t>(k));
                continue;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return {};
            QTest::qWait(2);
        }
    }

    // Runs the event loop until cond holds (or the wait ends); returns cond.
    template <typename Cond> static bool WaitFor(Cond cond, int waitMs = 3000) { return QTest::qWaitFor(cond, waitMs); }

private:
    PtyPair pty_;
    std::string pending_;
};

// What SendCommand puts on the line for a command text.
inline std::string Framed(const std::string& text)
{
    return AddChecksum(text);
}

}  // namespace rzk::test
