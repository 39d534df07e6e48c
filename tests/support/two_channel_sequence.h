#pragma once

// A real sequence for runs against pump-simulator: two channels together, a
// wait, an operator step and a repeat of 3; the bytes a pump must see for it,
// and the checks of what a whole run of it left in the run history.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dispensed_dose.h"
#include "history_reader.h"
#include "run_plan.h"
#include "scratch_folder.h"

inline constexpr const char* OPERATOR_TEXT = "Put a full syringe on channel A.";

// Step 1 runs A for 2 s and B to 50 ul (1 s); each pass of step 4.1 runs A to
// 0.3 ml at 20 ml/min, which the pump takes in 1 s (0.9 s rounded).
inline std::string twoChannelSequence(const ScratchFolder& scratch)
{
    const std::string path = scratch.file("two channels.sequence.json");
    std::ofstream(path) << R"({"sequence": 1, "name": "Two channels",
 "channels": {"A": {"syringe size": "10ml", "diameter": "14.5"}, "B": {"syringe size": "5ml", "diameter": "12.06"}},
 "steps": [
  {"dose": {"A": {"flow rate": "10", "flow unit": "ml/min", "target mode": "Duration", "target value": "2", "target unit": "Second"},
            "B": {"flow rate": "3", "flow unit": "ml/min", "target mode": "T_Volume", "target value": "0.05", "target unit": "ml"}}},
  {"wait": "1"},
  {"operator": "Put a full syringe on channel A."},
  {"repeat": "3", "steps": [
    {"dose": {"A": {"flow rate": "20", "flow unit": "ml/min", "target mode": "T_Volume", "target value": "0.3", "target unit": "ml"}}}]}
 ]})";
    return path;
}

inline const std::vector<std::string> TWO_CHANNEL_DOSE_STEPS = {"1", "4.1 (pass 1 of 3)", "4.1 (pass 2 of 3)",
                                                                "4.1 (pass 3 of 3)"};

// One byte on the line, as pump-simulator's --byte-log writes it.
struct WireByte {
    double at = 0;          // CLOCK_MONOTONIC seconds
    std::string direction;  // "in" (from the host) or "out" (to the host)
    int byte = 0;

    std::string text() const { return direction + " " + std::to_string(byte); }
};

inline std::vector<WireByte> wireOf(const std::string& byteLogPath)
{
    std::vector<WireByte> wire;
    std::istringstream log(readAll(byteLogPath));
    for (WireByte b; log >> b.at >> b.direction >> b.byte;)
        wire.push_back(b);
    return wire;
}

inline std::string wireText(const std::vector<WireByte>& wire)
{
    std::string text;
    for (const WireByte& b : wire)
        text += b.text() + "\n";
    return text;
}

// The host's select of a channel and its eight parameters (timer count,
// hundredths of a second, prescaler, high byte first), each acknowledged.
inline std::string channelTransfer(int select, int acknowledgement, int count, std::uint32_t hundredths)
{
    const int parameters[] = {count >> 8, count & 0xFF, int(hundredths >> 24), int(hundredths >> 16 & 0xFF),
                              int(hundredths >> 8 & 0xFF), int(hundredths & 0xFF), 0, 1};
    std::string text = "in " + std::to_string(select) + "\nout " + std::to_string(acknowledgement) + "\n";
    for (int i = 0; i < 8; ++i)
        text += "in " + std::to_string(parameters[i]) + "\nout " + std::to_string(i + 1) + "\n";
    return text;
}

// Every byte of a whole run of the sequence, in order: each dose step's probe,
// transfer and start, and the pump's completions and run end; nothing during
// the wait or the operator step. The counts are the dry run's plans (10 ml/min
// through 14.5 mm: 1763; 3 ml/min through 12.06 mm: 4066; 20 ml/min: 882).
inline std::string twoChannelSequenceWire()
{
    const std::string probe = "in 5\nout 10\n";
    std::string wire = probe + channelTransfer(10, 20, 1763, 200) + channelTransfer(40, 80, 4066, 100)
        + "in 15\nout 32\nout 31\nout 30\n";  // B's 1 s end before A's 2 s, then the run's
    for (int pass = 1; pass <= 3; ++pass)
        wire += probe + channelTransfer(10, 20, 882, 100) + "in 15\nout 31\nout 30\n";
    return wire;
}

// Each run's forward steps per channel, as pump-simulator --verbose logs them.
inline std::vector<std::array<std::int64_t, 2>> simulatorRuns(const std::string& log)
{
    std::vector<std::array<std::int64_t, 2>> runs;
    const std::regex line(R"(run \d+ ended: forward steps A (\d+), B (\d+))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        runs.push_back({std::stoll((*it)[1]), std::stoll((*it)[2])});
    return runs;
}

// The microlitres the pump's steps moved for a channel's values: each step
// moves what the flow asks for in one nominal step of its timer.
inline double countedMicrolitres(std::int64_t steps, const PumpChannelSettings& values)
{
    return double(steps) * flowMicrolitresPerSecond(values).value_or(0) * stepValue(values) / 16e6;
}

// The history holds the sequence, completed, with a job for each dose step in
// order, each completed, each channel's recorded volume within 0.1 % of what
// the simulator's steps moved in that step's run. Prints the figures.
inline void expectTwoChannelSequenceRecorded(HistoryReader& reader, const std::string& simulatorLog)
{
    const auto& jobs = reader.jobs();
    ASSERT_FALSE(jobs.empty());
    const JobSummary& sequence = jobs.front();
    EXPECT_TRUE(sequence.start->isSequence());
    EXPECT_EQ(sequence.start->sequenceSteps, 6);
    EXPECT_EQ(sequence.outcomeText(), "completed");
    const auto runs = simulatorRuns(simulatorLog);
    ASSERT_EQ(runs.size(), TWO_CHANNEL_DOSE_STEPS.size()) << simulatorLog;
    ASSERT_EQ(jobs.size(), 1 + TWO_CHANNEL_DOSE_STEPS.size());
    std::array<double, 2> totals{};
    for (std::size_t k = 0; k < TWO_CHANNEL_DOSE_STEPS.size(); ++k) {
        const JobSummary& step = jobs[k + 1];
        ASSERT_TRUE(step.start->inSequence) << step.job;
        EXPECT_EQ(step.start->inSequence->sequence, sequence.job);
        EXPECT_EQ(step.start->inSequence->step, TWO_CHANNEL_DOSE_STEPS[k]);
        EXPECT_EQ(step.outcomeText(), "completed") << step.start->inSequence->step;
        for (std::size_t c = 0; c < 2; ++c) {
            const double counted = countedMicrolitres(runs[k][c], step.start->values[c]);
            const double recorded = step.dispensed[c] ? step.dispensed[c]->microlitres : 0;
            if (counted > 0 || recorded > 0)
                std::printf("step %s, channel %c: recorded %.3f ul, simulator %.3f ul\n",
                            TWO_CHANNEL_DOSE_STEPS[k].c_str(), "AB"[c], recorded, counted);
            EXPECT_NEAR(recorded, counted, 0.001 * counted) << TWO_CHANNEL_DOSE_STEPS[k] << " channel " << "AB"[c];
            EXPECT_EQ(step.dispensed[c].has_value(), k == 0 || c == 0) << TWO_CHANNEL_DOSE_STEPS[k];
            totals[c] += recorded;
        }
    }
    for (std::size_t c = 0; c < 2; ++c) {
        ASSERT_TRUE(sequence.dispensed[c]) << "AB"[c];
        EXPECT_NEAR(sequence.dispensed[c]->microlitres, totals[c], 1e-9 * totals[c]) << "AB"[c];
        EXPECT_FALSE(sequence.dispensed[c]->lowerBound);
    }
}

// The wire of a whole run: each step's bytes in order, and the second of the
// wait between step 1's run end and the next probe.
inline void expectTwoChannelSequenceWire(const std::string& byteLogPath)
{
    const std::vector<WireByte> wire = wireOf(byteLogPath);
    ASSERT_EQ(wireText(wire), twoChannelSequenceWire());
    const auto firstRunEnd = std::ranges::find_if(wire, [](const WireByte& b) { return b.text() == "out 30"; });
    EXPECT_GE(std::next(firstRunEnd)->at - firstRunEnd->at, 0.9);
}
