// Who may hold a port: another program's exclusive flag is respected even
// when this program runs as root, and Close releases exactly the hold the
// port took, so that an ordinary user's program can open the port after it.
#include "serial/bcport.h"

#include "serial/pty_pair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rzk {
namespace {

using test::PtyPair;

bool ExclusiveFlag(const PtyPair& pty)
{
    int flag = 0;
    EXPECT_EQ(ioctl(pty.Slave(), TIOCGEXCL, &flag), 0);
    return flag != 0;
}

TEST(ExclusiveHold, APortHeldByAnotherProgramsExclusiveFlagIsRefusedAndTheHoldKept)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_EQ(ioctl(pty.Slave(), TIOCEXCL), 0);  // the other program: TIOCEXCL, no flock
    TBComPort port;
    port.SetPort(pty.Path());
    try {
        port.Open();
        ADD_FAILURE() << "opened a port held by another program";
    } catch (const EComPort& e) {
        EXPECT_STREQ(e.what(), "Порт занят другой программой");
    }
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(ExclusiveFlag(pty));  // its hold is its own
    port.Close();
    EXPECT_TRUE(ExclusiveFlag(pty));

    ASSERT_EQ(ioctl(pty.Slave(), TIOCNXCL), 0);  // the other program lets go
    port.Open();
    EXPECT_TRUE(ExclusiveFlag(pty));  // now the port's own hold
    port.Close();
    EXPECT_FALSE(ExclusiveFlag(pty));
}

// Opens the device in a child process running as the user nobody; returns 0
// or the errno of the refusal.
int OpenAsNobody(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(255);
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        _exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

TEST(ExclusiveHold, AfterCloseAnOrdinaryUsersProgramMayOpenThePort)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_EQ(fchmod(pty.Slave(), 0666), 0);
    ASSERT_EQ(OpenAsNobody(pty.Path()), 0);  // the device is open to everyone
    TBComPort port;
    port.SetPort(pty.Path());
    port.Open();
    EXPECT_EQ(OpenAsNobody(pty.Path()), EBUSY);  // held while open
    port.Close();
    EXPECT_EQ(OpenAsNobody(pty.Path()), 0);  // and released by Close
}

}  // namespace
}  // namespace rzk
