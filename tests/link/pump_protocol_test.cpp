/*
 * Checks PumpProtocol against ScriptedPort, which plays back bytes, silences, actions and line
 * failures queued through onSend for each byte sent, and counts polls, waits and its own elapsed
 * time. Tables cover the connect probe, the eight-byte parameter block and the bounded
 * acknowledgement wait, while single tests trace whole conversations by comparing port.sent() with
 * the exact bytes expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "case_name.h"
#include "pump_protocol.h"
#include "scripted_port.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using R = ScriptedPort;

// Replies to the probe only; everything after it is silence.
ScriptedPort probeAnsweredWith(std::vector<R::Reply> replies)
{
    ScriptedPort port;
    // Only the connect byte starts the script, so any byte sent after the probe is met with
    // silence.
    port.onSend = [replies](std::uint8_t sent) {
        return sent == CMD_CONNECT ? replies : std::vector<R::Reply>{};
    };
    return port;
}

// One probe: the script played after the connect byte, whether connect() succeeds and how many
// polls it takes.
struct ProbeCase {
    const char* name;
    std::vector<R::Reply> replies;
    bool connected;
    int polls;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

// Two silent polls then the reply end the probe on poll three, leaving the 99 unread; any other
// byte still counts as connected but the probe uses all its polls; nine silences put a byte on the
// tenth and last poll, ten put it out of reach; a line failure on poll two stops at once.
const ProbeCase PROBE_CASES[] = {
        {"ten on the third poll", {R::silence(2), R::byte(REPLY_CONNECTED), R::byte(99)}, true, 3},
        {"other byte then silence", {R::byte(7)}, true, PumpProtocol::CONNECT_POLLS},
        {"silence", {}, false, PumpProtocol::CONNECT_POLLS},
        {"the last byte of the ten counts", {R::silence(9), R::byte(3)}, true, 10},
        {"a byte after the ten polls is too late", {R::silence(10), R::byte(REPLY_CONNECTED)}, false, 10},
        {"line failure ends the probe", {R::silence(1), R::lineFailure()}, false, 2},
};

class ConnectProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(ConnectProbe, AnswersWithinTenPolls)
{
    const ProbeCase& c = GetParam();
    ScriptedPort port = probeAnsweredWith(c.replies);
    PumpProtocol protocol(port);
    EXPECT_EQ(protocol.connect(), c.connected);
    EXPECT_EQ(port.polls(), c.polls);
    // However many polls it takes, the probe sends the connect byte only once.
    EXPECT_EQ(port.sent(), Bytes{CMD_CONNECT});
}

INSTANTIATE_TEST_SUITE_P(PumpProtocol, ConnectProbe, testing::ValuesIn(PROBE_CASES), CaseName());

TEST(PumpProtocolTest, ExchangeDiscardsEveryOtherByte)
{
    ScriptedPort port;
    port.onSend = [](std::uint8_t) {
        return std::vector{R::byte(REPLY_DONE_A), R::byte(REPLY_FAR_LIMIT_A), R::silence(3), R::byte(REPLY_PARAM_1),
                           R::byte(REPLY_SELECTED_A), R::byte(77)};
    };
    PumpProtocol protocol(port);
    // exchange reads until the expected reply: the two event bytes and the parameter byte are
    // dropped, and the silence between them costs no wait of its own, so the reply comes on the
    // fourth wait and the trailing 77 is never read.
    EXPECT_EQ(protocol.exchange(CMD_SELECT_A, REPLY_SELECTED_A), WaitOutcome::Acked);
    EXPECT_EQ(port.waits(), 4);
    EXPECT_EQ(protocol.lastByte(), REPLY_SELECTED_A);
}

struct BlockCase {
    const char* name;
    RunPlan plan;
    std::array<std::uint8_t, 8> bytes;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

constexpr double NAN_COUNT = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE_COUNT = std::numeric_limits<double>::infinity();

// In the worked example 500 becomes 0x01F4, 36 s become 3600 hundredths (0x00000E10) and prescaler
// 8 becomes 0x0008, all big-endian. The count keeps only its low 16 bits after truncating toward
// zero (65536 gives 0, -1 gives 0xFFFF), hundredths wrap at 32 bits (42949673 s is 2^32 + 4
// hundredths), and NaN, infinities and counts past 64 bits give 0.
const BlockCase BLOCK_CASES[] = {
        {"worked example", {500, 8, 36}, {0x01, 0xF4, 0x00, 0x00, 0x0E, 0x10, 0x00, 0x08}},
        {"prescaler 1024", {1, 1024, 0}, {0x00, 0x01, 0, 0, 0, 0, 0x04, 0x00}},
        {"prescaler 1", {1, 1, 0}, {0x00, 0x01, 0, 0, 0, 0, 0x00, 0x01}},
        {"prescaler 64 and 256", {65535, 64, 0}, {0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0x40}},
        {"one second", {1, 256, 1}, {0x00, 0x01, 0x00, 0x00, 0x00, 0x64, 0x01, 0x00}},
        {"longest run", {1, 8, 65535}, {0x00, 0x01, 0x00, 0x63, 0xFF, 0x9C, 0x00, 0x08}},
        {"hundredths wrap in 32 bits", {1, 8, 42949673}, {0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x08}},
        {"count 65536 keeps its low bits", {65536, 1, 0}, {0x00, 0x00, 0, 0, 0, 0, 0x00, 0x01}},
        {"count truncates toward zero", {300.9, 1, 0}, {0x01, 0x2C, 0, 0, 0, 0, 0x00, 0x01}},
        {"negative count", {-1, 1, 0}, {0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0x01}},
        {"count beyond 64 bits", {1e30, 1, 0}, {0x00, 0x00, 0, 0, 0, 0, 0x00, 0x01}},
        {"count NaN", {NAN_COUNT, 1, 0}, {0x00, 0x00, 0, 0, 0, 0, 0x00, 0x01}},
        {"count infinite", {-INFINITE_COUNT, 1, 0}, {0x00, 0x00, 0, 0, 0, 0, 0x00, 0x01}},
};

class ParameterBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(ParameterBlock, HoldsThePlanInEightBytes)
{
    EXPECT_EQ(parameterBlock(GetParam().plan), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(PumpProtocol, ParameterBlock, testing::ValuesIn(BLOCK_CASES), CaseName());

TEST(PumpProtocolTest, TimerCountAtTheEdgesOfTheSixtyFourBitRange)
{
    // 2^63 lies just outside the signed 64-bit range and gives 0 like 1e30; -2^63 lies inside it
    // but its low 16 bits are zero; 2^63 - 1024, the largest double below 2^63, keeps 0xFC00.
    EXPECT_EQ(timerCountBits(9223372036854775808.0), 0);
    EXPECT_EQ(timerCountBits(-9223372036854775808.0), 0);
    EXPECT_EQ(timerCountBits(9223372036854774784.0), 0xFC00);
}

// A pump that acknowledges every select and parameter byte at once.
ScriptedPort acknowledgingPump()
{
    ScriptedPort port;
    // After a select, params starts at 8 and the next eight bytes are answered 1 through 8 in turn
    // as params counts down; this check comes first, so every byte in that stretch is treated as a
    // parameter.
    port.onSend = [params = 0](std::uint8_t sent) mutable -> std::vector<R::Reply> {
        if (params > 0)
            return {R::byte(static_cast<std::uint8_t>(9 - params--))};
        if (sent == CMD_CONNECT)
            return {R::byte(REPLY_CONNECTED)};
        if (sent == CMD_SELECT_A || sent == CMD_SELECT_B) {
            params = 8;
            return {R::byte(sent == CMD_SELECT_A ? REPLY_SELECTED_A : REPLY_SELECTED_B)};
        }
        return {};
    };
    return port;
}

TEST(PumpProtocolTest, ChannelBOnlyConversation)
{
    ScriptedPort port = acknowledgingPump();
    PumpProtocol protocol(port);
    ASSERT_TRUE(protocol.connect());
    EXPECT_EQ(protocol.sendChannelPlan(Channel::B, {500, 8, 36}), WaitOutcome::Acked);
    protocol.startRun();
    // Connect, select B, the worked example's eight block bytes, then startRun's byte, which this
    // pump leaves unanswered.
    EXPECT_EQ(port.sent(), (Bytes{5, 40, 0x01, 0xF4, 0x00, 0x00, 0x0E, 0x10, 0x00, 0x08, 15}));
}

TEST(PumpProtocolTest, ChannelAPlanWaitsForEachPosition)
{
    ScriptedPort port = acknowledgingPump();
    PumpProtocol protocol(port);
    EXPECT_EQ(protocol.sendChannelPlan(Channel::A, {1000, 64, 10}), WaitOutcome::Acked);
    EXPECT_EQ(port.sent(), (Bytes{10, 0x03, 0xE8, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x40}));
    // One wait for the select's reply and one after each of the eight parameter bytes.
    EXPECT_EQ(port.waits(), 9);
}

TEST(PumpProtocolTest, HomeAndStopBytes)
{
    ScriptedPort port;
    port.onSend = [](std::uint8_t sent) -> std::vector<R::Reply> {
        if (sent == CMD_STOP)
            return {R::byte(REPLY_RUN_END), R::byte(REPLY_HOME_DONE)};
        return {};
    };
    PumpProtocol protocol(port);
    protocol.startHome(HomeTarget::Both);
    protocol.startHome(HomeTarget::A);
    protocol.startHome(HomeTarget::B);
    EXPECT_EQ(protocol.stopRun(), WaitOutcome::Acked);
    EXPECT_EQ(protocol.stopHome(), WaitOutcome::Acked);
    // Each home target has its own byte, while stopRun and stopHome send the same byte.
    EXPECT_EQ(port.sent(), (Bytes{25, 26, 27, 20, 20}));
}

TEST(PumpProtocolTest, WakeUpWithoutAByteRepeatsTheLastByte)
{
    ScriptedPort port;
    // The wake fires inside the silence after the first byte, so the second waitEvent ends without
    // a byte and reports the previous one again; the third gets the run-end byte.
    port.queue({R::byte(REPLY_FAR_LIMIT_A), R::silence(2), R::action([&port] { port.wake(); }), R::silence(2),
                R::byte(REPLY_RUN_END), R::lineFailure()});
    PumpProtocol protocol(port);
    const std::uint8_t expected[] = {35, 35, 30};
    for (std::uint8_t b : expected) {
        const auto event = protocol.waitEvent();
        EXPECT_FALSE(event.lineFailed);
        EXPECT_EQ(event.lastByte, b);
    }
    // Clearing the received byte is why the failed event below reports 0.
    protocol.clearReceived();
    const auto failed = protocol.waitEvent();
    EXPECT_TRUE(failed.lineFailed);
    EXPECT_EQ(failed.lastByte, 0);
}

struct WaitCase {
    const char* name;
    std::vector<R::Reply> replies;
    std::optional<std::uint8_t> idleByte;
    WaitOutcome outcome;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// The timeout edge lies between 1499 and 1500 of silence; the idle byte keeps the line full of
// noise, which must still time out.
const WaitCase WAIT_CASES[] = {
        {"silent pump", {}, std::nullopt, WaitOutcome::TimedOut},
        {"noise without end", {}, std::uint8_t{31}, WaitOutcome::TimedOut},
        {"answer just in time", {R::silence(1499), R::byte(REPLY_RUN_END)}, std::nullopt, WaitOutcome::Acked},
        {"answer too late", {R::silence(1500), R::byte(REPLY_RUN_END)}, std::nullopt, WaitOutcome::TimedOut},
        {"line fails", {R::silence(5), R::lineFailure()}, std::nullopt, WaitOutcome::LineFailed},
};

class BoundedWait : public testing::TestWithParam<WaitCase> {};

// Every acknowledgement wait ends within ACK_TIMEOUT_MS of the port's clock,
// whatever the line does meanwhile.
TEST_P(BoundedWait, EndsWithinTheAcknowledgementTimeout)
{
    const WaitCase& c = GetParam();
    const auto bound = std::chrono::milliseconds(PumpProtocol::ACK_TIMEOUT_MS);
    ScriptedPort port;
    port.idleByte = c.idleByte;
    port.onSend = [&c](std::uint8_t) { return c.replies; };
    PumpProtocol protocol(port);
    EXPECT_EQ(protocol.stopRun(), c.outcome);
    // The port's elapsed time may pass the timeout by at most one empty poll.
    EXPECT_LE(port.elapsed(), bound + ScriptedPort::EMPTY_POLL_TIME);
}

INSTANTIATE_TEST_SUITE_P(PumpProtocol, BoundedWait, testing::ValuesIn(WAIT_CASES), CaseName());

TEST(PumpProtocolTest, ChannelPlanStopsAtTheFirstMissingAcknowledgement)
{
    ScriptedPort port;
    port.onSend = [](std::uint8_t sent) -> std::vector<R::Reply> {
        if (sent == CMD_SELECT_A)
            return {R::byte(REPLY_SELECTED_A)};
        if (sent == 0x01)
            return {R::byte(REPLY_PARAM_1)};
        return {};
    };
    PumpProtocol protocol(port);
    EXPECT_EQ(protocol.sendChannelPlan(Channel::A, {500, 8, 36}), WaitOutcome::TimedOut);
    // The second parameter byte goes unanswered, so the block's other six bytes are never sent.
    EXPECT_EQ(port.sent(), (Bytes{10, 0x01, 0xF4}));
}

} // namespace
