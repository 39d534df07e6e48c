/*
 * Writes the record of one run job as a single JSON line, or as a short text summary.
 * runRecordLine walks a RunRecord through JsonWriter in a fixed key order, using helpers for
 * values, plans, events and dispensed volume. Values are written for both channels, while plans
 * and dispensed entries are written for selected channels only. All times go through isoTime,
 * which formats them as UTC with milliseconds.
 */
#include "run_record.h"

#include <cstdio>
#include <ctime>
#include <limits>

#include "dispensed_volume.h"
#include "json_writer.h"
#include "list_choice.h"

namespace {

// A fixed A-then-B order, so every per-channel object lists its channels the same way.
constexpr std::array<Channel, 2> CHANNELS{Channel::A, Channel::B};

const char* channelName(Channel channel)
{
    return channel == Channel::A ? "A" : "B";
}

void writeValues(JsonWriter& json, const PumpChannelSettings& s)
{
    json.beginObject()
        .key("syringeVolume").value(s.syringeVolume)
        .key("syringeDiameter").value(s.syringeDiameter)
        .key("flowRate").value(s.flowRate)
        .key("flowUnit").value(s.flowUnit)
        .key("targetMode").value(s.targetMode)
        .key("targetValue").value(s.targetValue)
        .key("targetUnit").value(s.targetUnit)
        .key("selected").value(s.selected)
        .endObject();
}

// stepValue is derived from the settings rather than from the plan. The prescaler is widened to
// int64 for the writer.
void writePlan(JsonWriter& json, const PumpChannelSettings& settings, const RunPlan& plan)
{
    json.beginObject()
        .key("stepValue").value(stepValue(settings))
        .key("timerCount").value(plan.timerCount)
        .key("prescaler").value(std::int64_t{plan.prescaler})
        .key("durationSeconds").value(plan.durationSeconds)
        .endObject();
}

// Events are written in the order the timeline recorded them. Those with a channel become channel
// and status, the rest become message.
void writeEvents(JsonWriter& json, const RunTimeline& timeline)
{
    json.beginArray();
    for (const RunEvent& event : timeline.events()) {
        json.beginObject().key("time").value(isoTime(event.at.wall));
        if (event.channel)
            json.key("channel").value(channelName(*event.channel)).key("status").value(event.text);
        else
            json.key("message").value(event.text);
        json.endObject();
    }
    json.endArray();
}

// A missing volume is written as NaN, so the volumeUl key is always present.
void writeDispensed(JsonWriter& json, const Dispensed& dispensed)
{
    json.beginObject()
        .key("movingMilliseconds").value(dispensed.milliseconds)
        .key("movingSeconds").value(dispensed.seconds)
        .key("volumeUl").value(dispensed.microlitres ? *dispensed.microlitres : std::numeric_limits<double>::quiet_NaN())
        .key("lowerBound").value(dispensed.lowerBound)
        .endObject();
}

} // namespace

std::string isoTime(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    // Seconds and fraction are both taken from one truncated count of milliseconds since the
    // epoch.
    const auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    long fraction = static_cast<long>(millis % 1000);
    // Division truncates toward zero, so before the epoch the remainder is negative. For example,
    // -1500 ms gives -1 s and -500, which is corrected to -2 s and 500 ms.
    if (fraction < 0) {
        fraction += 1000;
        --seconds;
    }
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%s.%03ldZ", date, fraction);
    return text;
}

std::string runRecordLine(const RunRecord& record)
{
    // Precondition: record.timeline is set; it is dereferenced without a check.
    const RunTimeline& timeline = *record.timeline;
    JsonWriter json;
    json.beginObject().key("program").value(record.programPath).key("port").value(record.portName);
    json.key("values").beginObject();
    // Each helper receives the writer returned by key(), so the value it writes belongs to that
    // key; the same pattern is used for every nested value below.
    for (Channel channel : CHANNELS)
        writeValues(json.key(channelName(channel)), record.records[channelIndex(channel)]);
    json.endObject().key("plans").beginObject();
    for (Channel channel : CHANNELS)
        if (isSelected(record.records[channelIndex(channel)]))
            writePlan(json.key(channelName(channel)), record.records[channelIndex(channel)], record.plans[channelIndex(channel)]);
    json.endObject();
    json.key("start").value(isoTime(record.start.wall)).key("end").value(isoTime(record.end.wall));
    writeEvents(json.key("events"), timeline);
    // The outcome is written both as its name and as the exit status it maps to.
    json.key("outcome").value(jobOutcomeName(record.outcome)).key("exitStatus").value(exitStatus(record.outcome));
    json.key("dispensed").beginObject();
    // The volume is recomputed here from the moved time, settings and plan, the same way
    // dispensedSummary does it.
    for (Channel channel : CHANNELS)
        if (isSelected(record.records[channelIndex(channel)]))
            writeDispensed(json.key(channelName(channel)), dispensedIn(record.moved[channelIndex(channel)],
                                                                       record.records[channelIndex(channel)],
                                                                       record.plans[channelIndex(channel)]));
    json.endObject().endObject();
    return json.text();
}

std::string dispensedSummary(const RunRecord& record)
{
    std::string text;
    for (Channel channel : CHANNELS) {
        const PumpChannelSettings& settings = record.records[channelIndex(channel)];
        if (!isSelected(settings))
            continue;
        const Dispensed dispensed = dispensedIn(record.moved[channelIndex(channel)], settings, record.plans[channelIndex(channel)]);
        char line[160];
        // A missing volume prints as 0 here. Milliseconds are shown as seconds with three
        // decimals, so 2000 gives "2.000 s".
        std::snprintf(line, sizeof line, "%s: dispensed %s%.6g ul (%.3f s moving)\n", channelName(channel),
                      dispensed.lowerBound ? "at least " : "", dispensed.microlitres.value_or(0.0),
                      double(dispensed.milliseconds) / 1000);
        text += line;
    }
    return text;
}
