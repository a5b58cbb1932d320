/*
 * Now returns the installed source's time when one is set, and otherwise the real-time clock as
 * local time with milliseconds. FixedClock installs a lambda over its own field for its lifetime.
 * ClockText formats a LocalTime as two-digit fields.
 */
#include "protocol/clock.h"

#include <cstdio>
#include <ctime>

namespace rzk {

namespace {
std::function<LocalTime()>& Source()
{
    // A function-local static, built on first use and shared by every caller.
    static std::function<LocalTime()> source;
    return source;
}
}  // namespace

LocalTime Clock::Now()
{
    if (Source())
        return Source()();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    LocalTime t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    t.millisecond = static_cast<int>(now.tv_nsec / 1'000'000);
    return t;
}

void Clock::SetSource(std::function<LocalTime()> source)
{
    Source() = std::move(source);
}

FixedClock::FixedClock(LocalTime t) : time_(t)
{
    Clock::SetSource([this] { return time_; });
}

FixedClock::~FixedClock()
{
    // This clears whatever source is installed at that moment, returning Now to the system clock.
    Clock::SetSource({});
}

std::string ClockText(bool timeOnly, const LocalTime& t)
{
    char buf[16];
    // The % 100 keeps each field to two digits, so the output fits buf.
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", t.hour % 100, t.minute % 100, t.second % 100);
    std::string time = buf;
    if (timeOnly)
        return time;
    std::string year = std::to_string(t.year);
    // A four-digit year loses its first two digits. A year of any other length is kept whole.
    if (year.size() == 4)
        year.erase(0, 2);
    std::snprintf(buf, sizeof buf, "%02d%02d", t.month % 100, t.day % 100);
    return year + buf + time;
}

std::string ClockText(bool timeOnly)
{
    return ClockText(timeOnly, Clock::Now());
}

}  // namespace rzk
