// rzk-sim: a simulated RZK65 with its МЕРАН sensor unit on a pseudo-terminal.
// Prints the slave's path on one line and serves it until SIGINT or SIGTERM;
// with --devices N, N independent devices, one path a line.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "rzk-sim/simulator_set.h"

namespace {

// Each device holds a thread and four descriptors.
constexpr int kMaxDevices = 256;

void Usage(const char* program)
{
    // The device limit in the text is filled in from kMaxDevices.
    std::fprintf(stderr,
                 "использование: %s [--devices N] [--link ПУТЬ] [--pace БОД] [--split N --gap МС] [--corrupt]\n"
                 "          [--refuse-writes] [--bare-write-answers] [--forget-writes] [--answer-z]\n"
                 "          [--clock-offset МИН] [--probe-ms МС] [--max-unread БАЙТ]\n"
                 "Имитатор RZK65 с блоком МЕРАН на псевдотерминале: печатает путь к терминалу и\n"
                 "работает до SIGINT или SIGTERM.\n"
                 "  --devices N         N независимых устройств (от 1 до %d), каждое на своём терминале и\n"
                 "                      со своими настройками; пути печатаются по одному в строке\n"
                 "  --link ПУТЬ         символическая ссылка на терминал, например /dev/ttyRZKSIM0; у\n"
                 "                      нескольких устройств число в конце ссылки растёт (/dev/ttyRZKSIM0,\n"
                 "                      /dev/ttyRZKSIM1, ...), без числа к ссылке добавляется 0, 1, ...\n"
                 "  --pace БОД          передавать с этой скоростью (10 бит на байт), например 9600\n"
                 "  --split N --gap МС  передавать каждый ответ порциями по N байт через МС мс\n"
                 "  --corrupt           каждый ответ с неверной контрольной суммой\n"
                 "  --refuse-writes     отказывать в записи: блоки и режимы передачи \"N\", режим, номера,\n"
                 "                      таблица \"Z\"\n"
                 "  --bare-write-answers  подтверждать запись блока одним \"$RZCFY\", без самого блока\n"
                 "  --forget-writes     отвечать на запись, что она принята, но оставлять настройки прежними\n"
                 "  --answer-z          отвечать \"Z\" на любую команду\n"
                 "  --clock-offset МИН  часы устройства = часы компьютера + МИН минут\n"
                 "  --probe-ms МС       период опроса (по умолчанию 1000; 0 — не опрашивать)\n"
                 "  --max-unread БАЙТ   сколько вывода хранить для программы, которая не читает (по\n"
                 "                      умолчанию 262144); сверх этого самые старые ответы отбрасываются,\n"
                 "                      с сообщением здесь\n",
                 program, kMaxDevices);
}

bool ToInt(const char* text, int& out)
{
    // Accepts only a whole decimal integer within plus or minus one billion; a range error, no
    // digits or trailing characters fail, and the bound keeps the value inside int.
    char* end = nullptr;
    // errno must be cleared first, because strtol sets it only on a range error.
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
    int devices = 1;
    // Flags are matched in order; a "--link" with no value falls through, like any unknown flag,
    // to the usage text and status 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Reads the next argument into out and skips over it; a missing or malformed value exits
        // with status 2 at once.
        auto intArg = [&](int& out) {
            if (i + 1 >= argc || !ToInt(argv[i + 1], out)) {
                std::fprintf(stderr, "%s: после %s нужно целое число\n", argv[0], arg.c_str());
                std::exit(2);
            }
            ++i;
        };
        if (arg == "--devices") {
            intArg(devices);
            // The device count is range-checked here, before the remaining flags are read.
            if (devices < 1 || devices > kMaxDevices) {
                std::fprintf(stderr, "%s: число устройств — от 1 до %d\n", argv[0], kMaxDevices);
                return 2;
            }
        } else if (arg == "--link" && i + 1 < argc)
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
            // The value is read into an int first, so a negative count is refused before the
            // size_t conversion.
            int bytes = 0;
            intArg(bytes);
            if (bytes < 0) {
                std::fprintf(stderr, "%s: отрицательные значения недопустимы\n", argv[0]);
                return 2;
            }
            options.maxUnreadBytes = static_cast<std::size_t>(bytes);
        } else if (arg == "--help" || arg == "-h") {
            Usage(argv[0]);
            // Help is the only flag that ends the program successfully before it starts.
            return 0;
        } else {
            Usage(argv[0]);
            return 2;
        }
    }
    // Negative pacing, split, gap and probe values are refused only after all arguments are read;
    // the clock offset may be negative.
    if (options.paceBaud < 0 || options.splitBytes < 0 || options.gapMs < 0 || options.probeIntervalMs < 0) {
        std::fprintf(stderr, "%s: отрицательные значения недопустимы\n", argv[0]);
        return 2;
    }

    // Block the stop signals before the worker starts so that only sigwait
    // below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set in the main thread before Start, so threads created afterwards inherit it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    rzk::sim::SimulatorSet simulators(static_cast<std::size_t>(devices), options);
    try {
        // A start failure is reported with its exception text and exit status 1, before any path
        // is printed.
        simulators.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    for (const auto& path : simulators.SlavePaths())
        std::cout << path << '\n';
    // The paths are flushed so that a reader of stdout sees them while the process blocks in
    // sigwait.
    std::cout.flush();

    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulators.Stop();  // also removes the links
    return 0;
}
