// The port doctor with a real second holder of a pseudo-terminal: another
// process that keeps the port (a terminal program, a second copy of this
// program), and a second descriptor of this very process. The port refuses
// with its own message; the doctor names the holders from the real /proc.
#include "serial/bcport.h"
#include "serial/port_doctor.h"

#include "serial/port_holder.h"
#include "serial/pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace rzk {
namespace {

using test::Holder;
using test::PtyPair;

std::string OpenError(const std::string& path)
{
    TBComPort port;
    port.SetPort(path);
    try {
        port.Open();
    } catch (const EComPort& e) {
        return e.what();
    }
    return "opened";
}

const TPortHolder* Find(const TPortFindings& f, pid_t pid)
{
    const auto it =
        std::find_if(f.holders.begin(), f.holders.end(), [&](const TPortHolder& h) { return h.pid == pid; });
    return it == f.holders.end() ? nullptr : &*it;
}

TEST(PortHolder, ATerminalProgramHoldingThePortIsNamed)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Holder minicom(pty.Path(), "minicom");
    ASSERT_TRUE(minicom.Ok());
    EXPECT_EQ(OpenError(pty.Path()), "Порт занят другой программой");  // the port's message as it is

    const TPortFindings f = ExaminePort(pty.Path(), TSystemRoots{}, TProcessIds::Current());
    const TPortHolder* h = Find(f, minicom.Pid());
    ASSERT_NE(h, nullptr) << DoctorText(DescribeFindings(f));
    EXPECT_EQ(h->kind, THolderKind::Terminal);
    EXPECT_EQ(h->name, "minicom");
    const std::string text = DoctorText(DescribeFindings(f));
    EXPECT_NE(text.find("Порт открыт программой терминала minicom (процесс " + std::to_string(minicom.Pid())),
              std::string::npos)
        << text;
    // The test's own descriptor of the terminal is this very program.
    const TPortHolder* self = Find(f, getpid());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->kind, THolderKind::Self);
    EXPECT_NE(text.find("Порт уже открыт этой же программой (процесс " + std::to_string(getpid())), std::string::npos);
}

TEST(PortHolder, ASecondCopyOfTheProgramIsNamedThroughTheLinkTheUserChose)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // The user chose a link to the device, as the simulator makes.
    const auto dev = std::filesystem::path(testing::TempDir()) / ("rzk_holder_dev_" + std::to_string(getpid()));
    std::filesystem::remove_all(dev);
    std::filesystem::create_directories(dev);
    std::filesystem::create_symlink(pty.Path(), dev / "ttyRZK");
    Holder copy(pty.Path(), nullptr);  // the same program's name
    ASSERT_TRUE(copy.Ok());
    EXPECT_EQ(OpenError((dev / "ttyRZK").string()), "Порт занят другой программой");

    TSystemRoots roots;
    roots.dev = dev.string();
    const TPortFindings f = ExaminePort("ttyRZK", roots, TProcessIds::Current());
    const TPortHolder* h = Find(f, copy.Pid());
    ASSERT_NE(h, nullptr) << DoctorText(DescribeFindings(f));
    EXPECT_EQ(h->kind, THolderKind::SameProgram);
    EXPECT_FALSE(h->user.empty());
    std::filesystem::remove_all(dev);
}

TEST(PortHolder, ASecondDescriptorOfThisProgramIsNamedAsThisProgram)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const int fd = open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // a second port of this program holds it
    EXPECT_EQ(OpenError(pty.Path()), "Порт занят другой программой");
    const TPortFindings f = ExaminePort(pty.Path(), TSystemRoots{}, TProcessIds::Current());
    ASSERT_EQ(f.holders.size(), 1u);  // the pty's own slave and the second descriptor: one process
    EXPECT_EQ(f.holders[0].kind, THolderKind::Self);
    close(fd);
}

}  // namespace
}  // namespace rzk
