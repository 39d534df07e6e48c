/*
 * Turns a HistoryRecord into one line of JSON text for the history file. recordText writes job,
 * type and time first, then lets BodyWriter add the members of whichever body the record holds. It
 * leaves the closing brace off so the writer can append a "prev" member. The ordered JSON keeps
 * members in the order they are set, which is the order the record rules list them in. Channel
 * values come from the shared CHANNEL_FIELDS table, so a field added there is written here with no
 * change to this file.
 */
#include "history_record.h"

#include <nlohmann/json.hpp>

#include "channel_fields.h"
#include "iso_time.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<Channel, 2> CHANNELS{Channel::A, Channel::B};

const char* channelName(Channel channel)
{
    return channel == Channel::A ? "A" : "B";
}

Json nullable(const std::optional<std::string>& text)
{
    // An absent text is written as JSON null, not left out, so the member is always present.
    return text ? Json(*text) : Json(nullptr);
}

Json valuesJson(const PumpChannelSettings& s)
{
    Json values = Json::object();
    for (const ChannelField& field : CHANNEL_FIELDS) {
        const std::string key(field.key);
        // A text field is copied through its pointer to member; a field without one stands for the
        // channel's selection, written as a whole number.
        if (field.text)
            values[key] = s.*field.text;
        else
            values[key] = std::int64_t{s.selected};
    }
    return values;
}

Json planJson(const PumpChannelSettings& settings, const RunPlan& plan)
{
    // A step value that is not finite (an empty field of a channel not run)
    // is written as null.
    return Json{{"stepValue", stepValue(settings)},
                {"timerCount", plan.timerCount},
                {"prescaler", std::int64_t{plan.prescaler}},
                {"durationSeconds", std::int64_t{plan.durationSeconds}}};
}

Json doseJson(const std::optional<DispensedDose>& dose)
{
    // A channel with no dose is written as null in place of the object.
    if (!dose)
        return nullptr;
    return Json{{"movedMilliseconds", dose->milliseconds}, {"volumeUl", dose->microlitres},
                {"lowerBound", dose->lowerBound}};
}

// Adds the body's members to the line begun by recordText; each overload matches one alternative
// of the record's body variant.
struct BodyWriter {
    Json& out;

    void operator()(const JobStart& start)
    {
        out["source"] = start.source;
        out["kind"] = start.kind;
        out["version"] = start.version;
        out["user"] = start.user;
        out["host"] = start.host;
        out["port"] = start.port;
        out["program"] = nullable(start.programPath);
        out["programSha256"] = nullable(start.programSha256);
        // A sequence's own start carries name, steps and flow units in place of the values, plans
        // and sequence members written below.
        if (start.isSequence())
            return sequenceStart(start);
        out["changedSinceLoad"] = start.changedSinceLoad;
        Json values = Json::object();
        // Plans are null as a whole when the start has none, not null per channel.
        Json plans = start.plans ? Json::object() : Json(nullptr);
        for (Channel channel : CHANNELS) {
            const PumpChannelSettings& settings = start.values[channelIndex(channel)];
            values[channelName(channel)] = valuesJson(settings);
            if (start.plans)
                plans[channelName(channel)] = planJson(settings, (*start.plans)[channelIndex(channel)]);
        }
        out["values"] = std::move(values);
        out["plans"] = std::move(plans);
        // Only a dose step's run started by a sequence names that sequence and its step.
        if (start.inSequence) {
            out["sequence"] = start.inSequence->sequence;
            out["step"] = start.inSequence->step;
        }
    }
    void sequenceStart(const JobStart& start)
    {
        out["name"] = start.sequenceName;
        out["steps"] = start.sequenceSteps;
        Json units = Json::object();
        for (Channel channel : CHANNELS) {
            const PumpChannelSettings& values = start.values[channelIndex(channel)];
            // Only a channel whose selected value is 1 gets its flow unit; e.g. A selected 1 and B
            // selected 0 give {"A": unit, "B": null}.
            units[channelName(channel)] = values.selected == 1 ? Json(values.flowUnit) : Json(nullptr);
        }
        out["flowUnits"] = std::move(units);
    }
    void operator()(const JobStatus& status)
    {
        out["channel"] = channelName(status.channel);
        out["status"] = status.text;
    }
    void operator()(const JobMotion& motion)
    {
        out["channel"] = channelName(motion.channel);
        // Motion and progress lines are status lines, told apart from plain status by their
        // "clock" member.
        out["clock"] = "started";
    }
    void operator()(const JobProgress& progress)
    {
        out["channel"] = channelName(progress.channel);
        out["clock"] = "running";
    }
    void operator()(const JobMessage& message) { out["text"] = message.text; }
    void operator()(const JobStep& step)
    {
        out["step"] = step.step;
        out["state"] = stepStateWord(step.state);
        if (step.text)
            out["text"] = *step.text;
    }
    void operator()(const JobEnd& end)
    {
        out["outcome"] = end.outcome;
        out["dispensed"] = Json{{"A", doseJson(end.dispensed[0])}, {"B", doseJson(end.dispensed[1])}};
    }
};

const char* typeName(const HistoryRecord& record)
{
    // Indexed by the body variant's alternative, so the entries must follow the variant's order;
    // motion and progress share the "status" type.
    static constexpr const char* NAMES[] = {"start", "status", "status", "status", "message", "end", "sequence"};
    return NAMES[record.body.index()];
}

} // namespace

std::optional<StepState> stepStateOf(std::string_view word)
{
    // Returns the state at the same index as its word in STEP_STATE_WORDS, so that table must
    // follow the enum's order; an unknown word gives nothing.
    for (std::size_t i = 0; i < STEP_STATE_WORDS.size(); ++i)
        if (STEP_STATE_WORDS[i] == word)
            return StepState(i);
    return std::nullopt;
}

std::string jsonText(const nlohmann::ordered_json& json)
{
    // Bytes that are not UTF-8 (a file name can hold any) become U+FFFD: the
    // line stays valid JSON whatever a field held.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string recordText(const HistoryRecord& record)
{
    Json json{{"job", record.job}, {"type", typeName(record)}, {"time", isoUtcTime(record.time)}};
    std::visit(BodyWriter{json}, record.body);
    std::string text = jsonText(json);
    text.pop_back();  // the closing brace: the writer adds "prev" before it
    return text;
}
