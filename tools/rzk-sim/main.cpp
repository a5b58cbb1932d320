// rzk-sim: a simulated RZK65 with its МЕРАН sensor unit on a pseudo-terminal.
// Prints the slave's path on one line and serves it until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "rzk-sim/simulator.h"

namespace {

void Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--link PATH] [--pace BAUD] [--split N --gap MS] [--corrupt] [--refuse-writes]\n"
                 "          [--bare-write-answers] [--forget-writes] [--answer-z] [--clock-offset MIN]\n"
                 "          [--probe-ms MS] [--max-unread BYTES]\n"
                 "  --link PATH         symbolic link to the terminal, e.g. /dev/ttyRZKSIM0\n"
                 "  --pace BAUD         send at this bit rate (10 bits a byte), e.g. 9600\n"
                 "  --split N --gap MS  send each reply in bursts of N bytes, MS apart\n"
                 "  --corrupt           every reply carries a wrong checksum\n"
                 "  --refuse-writes     refuse writes: blocks and transfer modes \"N\", mode, numbers, table \"Z\"\n"
                 "  --bare-write-answers  confirm a stored settings block with \"$RZCFY\" alone, without\n"
                 "                      the block\n"
                 "  --forget-writes     answer every write as taken but keep the settings as they were\n"
                 "  --answer-z          answer every command \"Z\"\n"
                 "  --clock-offset MIN  device clock = computer clock + MIN minutes\n"
                 "  --probe-ms MS       probe interval (default 1000; 0 never)\n"
                 "  --max-unread BYTES  output kept for a program that does not read (default 262144);\n"
                 "                      past it the oldest replies are dropped, with a notice here\n",
                 program);
}

bool ToInt(const char* text, int& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < -1000000000L || v > 1000000000L)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    rzk::sim::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto intArg = [&](int& out) {
            if (i + 1 >= argc || !ToInt(argv[i + 1], out)) {
                std::fprintf(stderr, "%s: %s needs a whole number\n", argv[0], arg.c_str());
                std::exit(2);
            }
            ++i;
        };
        if (arg == "--link" && i + 1 < argc)
            options.link = argv[++i];
        else if (arg == "--pace")
            intArg(options.paceBaud);
        else if (arg == "--split")
            intArg(options.splitBytes);
        else if (arg == "--gap")
            intArg(options.gapMs);
        else if (arg == "--corrupt")
            options.corruptAll = true;
        else if (arg == "--refuse-writes")
            options.refuseWrites = true;
        else if (arg == "--bare-write-answers")
            options.bareWriteAnswers = true;
        else if (arg == "--forget-writes")
            options.forgetWrites = true;
        else if (arg == "--answer-z")
            options.answerZ = true;
        else if (arg == "--clock-offset")
            intArg(options.clockOffsetMinutes);
        else if (arg == "--probe-ms")
            intArg(options.probeIntervalMs);
        else if (arg == "--max-unread") {
            int bytes = 0;
            intArg(bytes);
            if (bytes < 0) {
                std::fprintf(stderr, "%s: negative values are not allowed\n", argv[0]);
                return 2;
            }
            options.maxUnreadBytes = static_cast<std::size_t>(bytes);
        } else if (arg == "--help" || arg == "-h") {
            Usage(argv[0]);
            return 0;
        } else {
            Usage(argv[0]);
            return 2;
        }
    }
    if (options.paceBaud < 0 || options.splitBytes < 0 || options.gapMs < 0 || options.probeIntervalMs < 0) {
        std::fprintf(stderr, "%s: negative values are not allowed\n", argv[0]);
        return 2;
    }

    // Block the stop signals before the worker starts so that only sigwait
    // below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    rzk::sim::Simulator simulator(options);
    try {
        simulator.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    std::cout << simulator.SlavePath() << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator.Stop();  // also removes the link
    return 0;
}
