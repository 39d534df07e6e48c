#pragma once

// A scratch folder and a small history in it, written line by line with fixed
// times: a completed run of channel A, a stopped run of both channels, a
// homing, and a run whose end line is missing.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "history_file.h"
#include "history_record.h"

struct Scratch {
    Scratch()
    {
        char name[] = "/tmp/pump-history-test-XXXXXX";
        folder = mkdtemp(name);
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder, ignored);
    }
    std::string file(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
};

inline std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// 2026-12-13 08:00:00 UTC plus the milliseconds.
inline std::chrono::system_clock::time_point sampleTime(std::int64_t ms)
{
    return std::chrono::system_clock::time_point(std::chrono::seconds(1797148800) + std::chrono::milliseconds(ms));
}

// 14.5 mm at 10 ml/min for the seconds: a count of 1763 at prescaler 1.
inline PumpChannelSettings tenMlPerMinute(const std::string& seconds)
{
    return {"10ml", "14.5", "10", "ml/min", "Duration", seconds, "Second", "", 1};
}

inline JobStart runStart(std::array<PumpChannelSettings, 2> values, std::optional<std::string> program = "/lab/p.txt")
{
    JobStart start{.source = "console", .kind = "run", .version = "1.0.0", .user = "ada", .host = "lab1",
                   .port = "/dev/ttyUSB0", .programPath = program, .programSha256 = std::string(64, 'a'),
                   .changedSinceLoad = false, .values = values, .plans = std::nullopt};
    std::array<RunPlan, 2> plans{};
    for (std::size_t i = 0; i < 2; ++i)
        if (values[i].selected == 1)
            plans[i] = {1763, 1, std::uint32_t(std::stoul(values[i].targetValue))};
    start.plans = plans;
    return start;
}

// A sequence's start: its file, the steps a run takes, and channel A dosing
// in ml/min (B in none of its steps).
inline JobStart sequenceStart(std::int64_t steps, const std::string& path = "/lab/wash.sequence.json")
{
    JobStart start{.source = "console", .kind = "sequence", .version = "1.0.0", .user = "ada", .host = "lab1",
                   .port = "/dev/ttyUSB0", .programPath = path, .programSha256 = std::string(64, 'b'),
                   .changedSinceLoad = false, .values = {}, .plans = std::nullopt, .inSequence = std::nullopt,
                   .sequenceName = "Wash", .sequenceSteps = steps};
    start.values[0].flowUnit = "ml/min";
    start.values[0].selected = 1;
    start.values[1].selected = 0;
    return start;
}

// A dose step's run of channel A alone, under its sequence.
inline JobStart stepStart(const std::string& seconds, const std::string& sequence, const std::string& step)
{
    const PumpChannelSettings off{"10ul", "", "0.001", "ul/hr", "Duration", "", "Minute", "", 0};
    JobStart start = runStart({tenMlPerMinute(seconds), off}, "/lab/wash.sequence.json");
    start.programSha256 = std::string(64, 'b');
    start.inSequence = SequencePlace{sequence, step};
    return start;
}

inline void append(const std::string& path, const std::string& job, std::int64_t ms,
                   decltype(HistoryRecord::body) body)
{
    if (const auto error = appendHistoryRecord(path, recordText({job, sampleTime(ms), std::move(body)})))
        throw std::runtime_error(error->text());
}

// Lines 1-6 job "a1" (completed A), 7-15 job "b2" (stopped A and B), 16-18
// job "c3" (homing), 19-22 job "d4" (its end line missing after A's far limit).
inline void writeSample(const std::string& path)
{
    const PumpChannelSettings off{"10ul", "", "0.001", "ul/hr", "Duration", "", "Minute", "", 0};
    append(path, "a1", 0, runStart({tenMlPerMinute("2"), off}));
    append(path, "a1", 100, JobStatus{Channel::A, "Moving Forward"});
    append(path, "a1", 110, JobMotion{Channel::A});
    append(path, "a1", 2110, JobStatus{Channel::A, "Program Completed"});
    append(path, "a1", 2120, JobMessage{"SyringePumpA Program Completed"});
    append(path, "a1", 2200, JobEnd{"completed", {DispensedDose{2000, 333.41420353564, false}, std::nullopt}});

    append(path, "b2", 10'000, runStart({tenMlPerMinute("60"), tenMlPerMinute("60")}, std::nullopt));
    append(path, "b2", 10'100, JobStatus{Channel::A, "Moving Forward"});
    append(path, "b2", 10'150, JobStatus{Channel::B, "Moving Forward"});
    append(path, "b2", 10'160, JobMotion{Channel::A});
    append(path, "b2", 10'160, JobMotion{Channel::B});
    append(path, "b2", 14'490, JobStatus{Channel::B, "Program Terminated"});
    append(path, "b2", 14'490, JobStatus{Channel::A, "Program Terminated"});
    append(path, "b2", 14'500, JobMessage{"Program Terminated"});
    append(path, "b2", 14'600, JobEnd{"stopped", {DispensedDose{4330, 721.87, false}, DispensedDose{4330, 721.87, false}}});

    JobStart home = runStart({tenMlPerMinute("2"), off});
    home.kind = "home";
    home.plans.reset();
    append(path, "c3", 20'000, home);
    append(path, "c3", 20'100, JobStatus{Channel::A, "Homing"});
    append(path, "c3", 25'000, JobEnd{"completed", {}});

    append(path, "d4", 30'000, runStart({tenMlPerMinute("60"), off}));
    append(path, "d4", 30'100, JobStatus{Channel::A, "Moving Forward"});
    append(path, "d4", 30'140, JobMotion{Channel::A});
    append(path, "d4", 32'640, JobStatus{Channel::A, "Far Limit Reached"});
}
