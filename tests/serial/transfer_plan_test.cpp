// The time-out rules of reads and writes, and how often an output queue that
// has not drained is looked at, as pure plans.
#include "serial/bcport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rzk {

std::ostream& operator<<(std::ostream& os, const TReadPlan& p)
{
    return os << "{atOnce " << p.atOnce << ", firstByteOnly " << p.firstByteOnly << ", limited " << p.limited
              << ", total " << p.totalMs << ", interval " << p.intervalMs << "}";
}

std::ostream& operator<<(std::ostream& os, const TWritePlan& p)
{
    return os << "{limited " << p.limited << ", total " << p.totalMs << "}";
}

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;

TComTimeouts Timeouts(int interval, int multiplier, int constant, int writeMultiplier = 100, int writeConstant = 1000)
{
    TComTimeouts t;
    t.SetReadInterval(interval);
    t.SetReadTotalMultiplier(multiplier);
    t.SetReadTotalConstant(constant);
    t.SetWriteTotalMultiplier(writeMultiplier);
    t.SetWriteTotalConstant(writeConstant);
    return t;
}

TEST(TransferPlan, Reads)
{
    struct Row {
        int interval, multiplier, constant, count;
        TReadPlan plan;
    };
    const Row rows[] = {
        // The defaults: at once with what has arrived.
        {-1, 0, 0, 10, {.atOnce = true}},
        {-5, 0, 0, 10, {.atOnce = true}},  // any negative value is all ones
        // Wait up to the constant for the first byte.
        {-1, -1, 5000, 10, {.firstByteOnly = true, .limited = true, .totalMs = 5000}},
        // ... but not with a constant of 0 or all ones: a plain total, saturated.
        {-1, -1, 0, 10, {.limited = true, .totalMs = kAllOnes}},
        {-1, -1, -1, 10, {.limited = true, .totalMs = kAllOnes}},
        // Totals: multiplier × count + constant.
        {0, 0, 100, 10, {.limited = true, .totalMs = 100}},
        {-1, 0, 100, 10, {.limited = true, .totalMs = 100}},
        {20, 10, 100, 5, {.limited = true, .totalMs = 150, .intervalMs = 20}},
        // An interval alone; nothing at all: wait for the count.
        {20, 0, 0, 10, {.intervalMs = 20}},
        {0, 0, 0, 10, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ReadPlanFor(Timeouts(r.interval, r.multiplier, r.constant), r.count), r.plan)
            << r.interval << " " << r.multiplier << " " << r.constant << " × " << r.count;
}

TEST(TransferPlan, Writes)
{
    struct Row {
        int multiplier, constant, count;
        TWritePlan plan;
    };
    const Row rows[] = {
        {100, 1000, 8, {true, 1800}},                                                          // the defaults
        {100, 1000, 0, {true, 1000}},  {0, 200, 1 << 20, {true, 200}}, {0, 0, 8, {false, 0}},  // no limit
        {-1, 0, 2, {true, kAllOnes}},                                                          // saturated
        {-1, -1, 0, {true, kAllOnes}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(WritePlanFor(Timeouts(-1, 0, 0, r.multiplier, r.constant), r.count), r.plan)
            << r.multiplier << " " << r.constant << " × " << r.count;
}

TEST(TransferPlan, OutputLooksFollowTheLineWhileItDrains)
{
    const int at9600 = 1042, at256000 = 43, at110 = 100000;
    struct Row {
        int before, now, lastWait, charUs, wait;
    };
    const Row rows[] = {
        {-1, 8, 0, at9600, 10},      // a command: 8.3 ms on the line, and a millisecond
        {-1, 1, 0, at256000, 2},     // never less than the millisecond after the byte
        {64, 32, 68, at9600, 35},    // progress: what is left, not the last wait
        {-1, 2048, 0, at110, 2000},  // a long queue at a slow rate: looked at every two seconds
        {8, 8, 10, at9600, 20},      // no progress: twice the last wait
        {8, 9, 1500, at9600, 2000},  // ... never more than two seconds
    };
    for (const Row& r : rows)
        EXPECT_EQ(NextOutputCheckMs(r.before, r.now, r.lastWait, r.charUs), r.wait)
            << r.before << " -> " << r.now << " after " << r.lastWait << " ms";
}

TEST(TransferPlan, AStalledOutputCostsAFewLooksNotALoop)
{
    // A device that takes nothing more: the queue stays as it is. Over a
    // minute the looks must stay a handful plus one every two seconds, at any
    // rate and for any size of queue.
    for (int charUs : {43, 1042, 100000})
        for (int queued : {1, 8, 2048}) {
            int looks = 0, before = -1, wait = 0;
            for (long long elapsed = 0; elapsed < 60000; elapsed += wait) {
                wait = NextOutputCheckMs(before, queued, wait, charUs);
                before = queued;
                ++looks;
            }
            EXPECT_LE(looks, 30 + 12) << queued << " bytes, " << charUs << " us a character";
        }
}

}  // namespace
}  // namespace rzk
