#pragma once
// A second holder of a device: a child process that opens it, takes the
// tty's exclusive hold as a terminal program does (or, not exclusive, takes
// no hold, as `cat` does), and keeps it until the object goes. Its process
// name may be set (as "minicom" is named); otherwise it carries this
// program's name.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace rzk::test {

class Holder {
public:
    Holder(const std::string& path, const char* name, bool exclusive = true)
    {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            if (name)
                prctl(PR_SET_NAME, name, 0, 0, 0);
            const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char ok = fd >= 0 && (!exclusive || ioctl(fd, TIOCEXCL) == 0) ? '1' : '0';
            (void)!write(ready[1], &ok, 1);
            char c;
            (void)!read(release[0], &c, 1);  // until the parent lets go
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char ok = '0';
        ok_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == '1';
        close(ready[0]);
    }
    ~Holder()
    {
        if (release_ >= 0)
            close(release_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    bool Ok() const { return ok_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ok_ = false;
};

}  // namespace rzk::test
