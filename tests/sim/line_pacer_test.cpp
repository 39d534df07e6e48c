/*
 * Checks LinePacer, which maps the time a byte is handed to a serial line to the time its last bit
 * arrives. A byte holds the line for one byte time, from when it is ready or when the line frees,
 * whichever is later. The table covers single bytes, bursts, a busy line, a quiet one and no
 * pacing; the last test derives the wire time of a parameter transfer.
 */
#include "line_pacer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using Clock = LinePacer::Clock;

namespace {

// Ten bits per byte at 19200 baud is 10/19200 s, which is 520 833 ns in whole nanoseconds.
constexpr auto byteTime = LinePacer::byteTimeAt19200;
const Clock::time_point t0 = Clock::time_point(100s);

struct PacingCase {
    const char* name;
    LinePacer::Duration byteTime;
    std::vector<LinePacer::Duration> readyAfterT0;    // when each byte is handed to the line
    std::vector<LinePacer::Duration> arrivesAfterT0;  // when its last bit arrives
};

class LinePacing : public testing::TestWithParam<PacingCase> {};

TEST_P(LinePacing, EachByteArrivesOneByteTimeAfterTheLineIsFreeForIt)
{
    LinePacer line(GetParam().byteTime);
    std::vector<LinePacer::Duration> arrives;
    for (const auto ready : GetParam().readyAfterT0)
        arrives.push_back(line.arrival(t0 + ready) - t0);
    EXPECT_EQ(arrives, GetParam().arrivesAfterT0);
}

// E.g. a byte ready at 300 us waits until the first one frees the line at 520 833 ns, then arrives
// one byte time later. With a zero byte time, a byte ready at 1 ms behind one ready at 2 ms still
// arrives at 2 ms, keeping order.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LinePacing,
    testing::Values(
        PacingCase{.name = "OneByteTakesTenBitsAt19200", .byteTime = byteTime, .readyAfterT0 = {0ns},
                   .arrivesAfterT0 = {520'833ns}},
        PacingCase{.name = "ABurstGoesOutBackToBack", .byteTime = byteTime, .readyAfterT0 = {0ns, 0ns, 0ns},
                   .arrivesAfterT0 = {byteTime, 2 * byteTime, 3 * byteTime}},
        PacingCase{.name = "AByteReadyWhileTheLineIsBusyWaits", .byteTime = byteTime, .readyAfterT0 = {0ns, 300us},
                   .arrivesAfterT0 = {byteTime, 2 * byteTime}},
        PacingCase{.name = "AByteAfterAQuietLineStartsAtOnce", .byteTime = byteTime, .readyAfterT0 = {0ns, 5ms},
                   .arrivesAfterT0 = {byteTime, 5ms + byteTime}},
        PacingCase{.name = "NoPacingHandsOverAtOnceInOrder", .byteTime = 0ns, .readyAfterT0 = {0ns, 2ms, 1ms},
                   .arrivesAfterT0 = {0ns, 2ms, 2ms}}),
    [](const testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });

// The floor the benchmark measures the parameter transfer against: 19 commands,
// each answered by one byte, take two byte times each on the wire.
TEST(LinePacer, NineteenExchangesTakeTheirWireFloor)
{
    LinePacer toPump(byteTime);
    LinePacer toHost(byteTime);
    Clock::time_point hostSends = t0;
    // Each exchange crosses the line twice, and the pump answers the moment a byte arrives: 38 ×
    // 520 833 ns = 19 791 654 ns, about 19.79 ms.
    for (int exchange = 0; exchange < 19; ++exchange)
        hostSends = toHost.arrival(toPump.arrival(hostSends));
    const double milliseconds = std::chrono::duration<double, std::milli>(hostSends - t0).count();
    EXPECT_NEAR(milliseconds, 19.79, 0.005);
}

} // namespace
