#pragma once
// Small pieces every waiting part of the port shares: eventfd signals that
// wake a poll, and the poll time left until a deadline.
#include <algorithm>
#include <chrono>
#include <sys/eventfd.h>

namespace rzk {

using WaitClock = std::chrono::steady_clock;

// Wakes whoever polls the eventfd (nothing for a closed one).
inline void SignalEvent(int efd)
{
    if (efd >= 0)
        eventfd_write(efd, 1);
}

// Takes the eventfd's count, so its poll stops waking.
inline void DrainEvent(int efd)
{
    eventfd_t value;
    if (efd >= 0)
        eventfd_read(efd, &value);
}

// Milliseconds until the deadline for poll, never negative.
inline int MsUntil(WaitClock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - WaitClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

}  // namespace rzk
