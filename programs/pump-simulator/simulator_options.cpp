/*
 * Turns command-line words into SimulatorOptions, or into an error message. Flags set booleans,
 * --device and --byte-log take a path, and numeric options go through a table of setters that
 * store the value and report whether it is in range. Options given in wall-clock terms wait in
 * WallClock and are converted to controller time only after the loop, once --speed is known, so
 * --speed may come before or after them. The first bad word ends parsing with a message. --help
 * and --version are only flagged, for the caller to act on.
 */
#include "simulator_options.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

// from_chars must use the whole text, so "1.5x" and empty text fail. isfinite rejects the "inf"
// and "nan" that from_chars accepts.
std::optional<double> parseNumber(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A whole number from 1 to the limit; checked before it is converted, since a
// double outside the int range has no int value.
bool setCount(int& count, double value, double limit)
{
    // The negated form also rejects NaN. With limit 8, the value 3 passes, while 2.5 and 9 fail;
    // 1e10 against limit 1e9 fails before the cast.
    if (!(value >= 1 && value <= limit && value == std::floor(value)))
        return false;
    count = static_cast<int>(value);
    return true;
}

// Each field is empty unless its option was given, so an unset option leaves the
// PumpControllerOptions default untouched.
struct WallClock {
    std::optional<double> noisePerSecond;
    std::optional<double> hangUpAfterSeconds;
    std::optional<double> replyDelayMs;
    std::optional<double> lateRunEndSeconds;
};

using Setter = std::function<bool(SimulatorOptions&, WallClock&, double)>;

const std::map<std::string, Setter>& numericOptions()
{
    // Built once on first use. Later options overwrite earlier ones, so --start-mm after
    // --start-a-mm resets A as well. A setter stores the value even when it returns false, but
    // parsing then stops with an error. The counts go straight into the faults because they are
    // not times.
    static const std::map<std::string, Setter> table{
        {"--speed", [](SimulatorOptions& o, WallClock&, double v) { o.speed = v; return v > 0 && v <= 1000; }},
        {"--stroke-mm", [](SimulatorOptions& o, WallClock&, double v) { o.pump.strokeMm = v; return v > 0 && v <= 1000; }},
        {"--start-mm", [](SimulatorOptions& o, WallClock&, double v) { o.pump.startMm = {v, v}; return v >= 0; }},
        {"--start-a-mm", [](SimulatorOptions& o, WallClock&, double v) { o.pump.startMm[0] = v; return v >= 0; }},
        {"--start-b-mm", [](SimulatorOptions& o, WallClock&, double v) { o.pump.startMm[1] = v; return v >= 0; }},
        {"--homing-mm-per-s", [](SimulatorOptions& o, WallClock&, double v) { o.pump.homingMmPerSecond = v; return v > 0 && v <= 1000; }},
        {"--drop-ack", [](SimulatorOptions& o, WallClock&, double v) { return setCount(o.pump.faults.dropAcknowledgement, v, 1e9); }},
        {"--drop-param-ack", [](SimulatorOptions& o, WallClock&, double v) { return setCount(o.pump.faults.dropParameterAck, v, 8); }},
        {"--noise", [](SimulatorOptions&, WallClock& w, double v) { w.noisePerSecond = v; return v >= 0 && v <= 1920; }},
        {"--reply-delay-ms", [](SimulatorOptions&, WallClock& w, double v) { w.replyDelayMs = v; return v >= 0 && v <= 10000; }},
        {"--hang-up-after", [](SimulatorOptions&, WallClock& w, double v) { w.hangUpAfterSeconds = v; return v >= 0 && v <= 1e6; }},
        {"--late-run-end", [](SimulatorOptions&, WallClock& w, double v) { w.lateRunEndSeconds = v; return v >= 0 && v <= 1e6; }},
    };
    return table;
}

// Rates and times given in wall-clock terms become controller time. The pause
// that drops a half-sent parameter block stays one wall-clock second, so a
// sped-up pump still gives a slow host time to send.
void toControllerTime(SimulatorOptions& o, const WallClock& w)
{
    using namespace std::chrono;
    auto controllerSpan = [&o](double wallSeconds) {
        // Scales wall seconds by speed, capped at 1e9 seconds so the nanosecond count stays within
        // int64. For example, --hang-up-after 10 with --speed 100 gives 1000 s of controller time.
        return duration_cast<nanoseconds>(duration<double>(std::min(wallSeconds * o.speed, 1e9)));
    };
    // Always overwrites the default. At speed 1 it stays one second; at speed 50 it becomes 50
    // controller seconds.
    o.pump.parameterTimeout = controllerSpan(1.0);
    if (w.noisePerSecond)
        o.pump.faults.noisePerSecond = *w.noisePerSecond / o.speed;
    if (w.replyDelayMs)
        o.pump.replyDelay = controllerSpan(*w.replyDelayMs / 1000);
    if (w.hangUpAfterSeconds)
        o.pump.faults.hangUpAfter = controllerSpan(*w.hangUpAfterSeconds);
    if (w.lateRunEndSeconds)
        o.pump.faults.lateRunEnd = controllerSpan(*w.lateRunEndSeconds);
}

} // namespace

std::variant<SimulatorOptions, std::string> parseSimulatorOptions(const std::vector<std::string>& args)
{
    SimulatorOptions o;
    WallClock wall;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--verbose" || name == "-v") {
            o.verbose = true;
        } else if (name == "--pace") {
            o.pace = true;
        } else if (name == "--silent") {
            o.pump.faults.silent = true;
        } else if (name == "--device") {
            // An empty path is refused because main treats an empty device as a request for a
            // pseudo-terminal.
            if (i + 1 >= args.size() || args[i + 1].empty())
                return "--device needs a path";
            o.device = args[++i];
        } else if (name == "--byte-log") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return "--byte-log needs a path";
            o.byteLog = args[++i];
        } else if (const auto it = numericOptions().find(name); it != numericOptions().end()) {
            if (i + 1 >= args.size())
                return name + " needs a value";
            // The value word is consumed even when it is bad, so the error message quotes it
            // through args[i].
            const auto value = parseNumber(args[++i]);
            if (!value || !it->second(o, wall, *value))
                return "bad value for " + name + ": " + args[i];
        } else {
            return "unknown option: " + name;
        }
    }
    // Runs only after the whole loop, so the final speed applies to every wall-clock value.
    toControllerTime(o, wall);
    return o;
}

std::string simulatorUsage()
{
    // Lists every long option the parse loop and numericOptions accept. The short forms -h and -v
    // are left out.
    return R"(Usage: pump-simulator [options]

Simulates the two-channel syringe pump controller on a pseudo-terminal (or a
serial device). The first line printed is the device path to give the console
as its serial port.

  --speed N               run the pump N times faster than the wall clock (default 1, at most 1000);
                          the console times runs on the wall clock, so the volumes it records
                          are the program's divided by N
  --device PATH           serve this serial device instead of a new pseudo-terminal
  --stroke-mm MM          plunger travel from home to the far limit (default 60)
  --start-mm MM           both plungers' positions at start (default 0, home)
  --start-a-mm MM         channel A's position at start
  --start-b-mm MM         channel B's position at start
  --homing-mm-per-s MM    homing speed (default 5)
  --reply-delay-ms MS     answer each byte after MS wall-clock milliseconds (default 0)
  --silent                never answer anything
  --drop-ack N            leave out the Nth acknowledgement since start
  --drop-param-ack P      never acknowledge parameter byte P (1..8)
  --noise RATE            send RATE meaningless bytes per wall-clock second
  --hang-up-after S       close the line after S wall-clock seconds
  --late-run-end S        send a run's end S wall-clock seconds after the run ended by itself
  --pace                  let each byte take its real time on the line (10 bits at 19200 baud,
                          0.52 ms), both ways: a reply reaches the host no sooner than on a real line
  --byte-log FILE         append a line per byte to FILE: CLOCK_MONOTONIC seconds, in/out, byte
  --verbose               log every byte in and out, with times, on stderr,
                          each run's forward steps as it ends, and each plunger's
                          forward travel at exit
  --help                  show this text
  --version               show the version
)";
}
