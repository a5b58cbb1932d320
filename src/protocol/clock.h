#pragma once
// The one replaceable PC clock. Everything that reads local time (ClockText,
// the device clock check, log time stamps) asks Clock::Now(), so tests fix it.
#include <functional>
#include <string>

namespace rzk {

struct LocalTime {
    int year = 2000;  // four digits
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;  // 0..999 (the traffic monitor's time stamps)
};

class Clock {
public:
    // The local time now: the system's, or the one a test installed.
    static LocalTime Now();
    // Install a replacement (empty function: back to the system clock).
    static void SetSource(std::function<LocalTime()> source);
};

// Fixes the clock for the lifetime of the object (tests).
class FixedClock {
public:
    explicit FixedClock(LocalTime t);
    ~FixedClock();
    void Set(LocalTime t) { time_ = t; }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    LocalTime time_;
};

// The PC clock as twelve digits YYMMDDHHMMSS, or six digits HHMMSS when
// timeOnly is set.
std::string ClockText(bool timeOnly);
std::string ClockText(bool timeOnly, const LocalTime& t);

}  // namespace rzk
