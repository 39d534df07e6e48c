/*
 * Reads one line of a history into a LineReading. readLine resets the reading, hashes the line's
 * bytes, parses them with simdjson and, when the root is one JSON object, hands it to readRecord.
 * readRecord scans the members once to find the type, the line's form flags, its job ids and its
 * prev. It then asks recordRules for the rules of that type and form, and ruleBreach whether the
 * object keeps them. Only an object that keeps them reaches the helpers above, which read members
 * with value_unsafe on that ground.
 */
#include "history_line.h"

#include "iso_time.h"
#include "record_rules.h"
#include "sha256_hex.h"

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// Members the rules have checked: each is there once, with its type.
std::string text(object o, std::string_view key)
{
    return std::string(o.at_key(key).get_string().value_unsafe());
}

// A null member gives no text; any other value is read as a string.
std::optional<std::string> nullableText(object o, std::string_view key)
{
    const element value = o.at_key(key).value_unsafe();
    return value.is_null() ? std::nullopt : std::optional(std::string(value.get_string().value_unsafe()));
}

Channel channel(object o)
{
    // Any value other than "A" reads as channel B.
    return o.at_key("channel").get_string().value_unsafe() == "A" ? Channel::A : Channel::B;
}

object member(object o, std::string_view key)
{
    return o.at_key(key).get_object().value_unsafe();
}

PumpChannelSettings values(object o)
{
    PumpChannelSettings s;
    s.syringeVolume = text(o, "syringeVolume");
    s.syringeDiameter = text(o, "syringeDiameter");
    s.flowRate = text(o, "flowRate");
    s.flowUnit = text(o, "flowUnit");
    s.targetMode = text(o, "targetMode");
    s.targetValue = text(o, "targetValue");
    s.targetUnit = text(o, "targetUnit");
    // selected is read as a 64-bit integer and narrowed to int.
    s.selected = int(o.at_key("selected").get_int64().value_unsafe());
    return s;
}

RunPlan plan(object o)
{
    // durationSeconds is read as a 64-bit integer and cast down to 32 bits.
    return RunPlan{.timerCount = o.at_key("timerCount").get_double().value_unsafe(),
                   .prescaler = std::int32_t(o.at_key("prescaler").get_int64().value_unsafe()),
                   .durationSeconds = std::uint32_t(o.at_key("durationSeconds").get_int64().value_unsafe())};
}

// A sequence's start keeps each channel's flow unit in its values.
void sequenceStart(object o, JobStart& s)
{
    // Only flowUnit and selected of each channel's values are set here. A channel whose unit is a
    // string is marked selected with that unit, and a null one keeps an empty unit and selected 0.
    // For example, flowUnits {"A": "x", "B": null} gives A unit "x", selected 1, and B unit "",
    // selected 0.
    s.sequenceName = text(o, "name");
    s.sequenceSteps = o.at_key("steps").get_int64().value_unsafe();
    const object units = member(o, "flowUnits");
    for (const char* channel : {"A", "B"}) {
        const auto unit = nullableText(units, channel);
        PumpChannelSettings& values = s.values[channel[0] == 'A' ? 0 : 1];
        values.flowUnit = unit.value_or("");
        values.selected = unit ? 1 : 0;
    }
}

JobStart start(object o, LineForm form)
{
    JobStart s;
    s.source = text(o, "source");
    s.kind = text(o, "kind");
    s.version = text(o, "version");
    s.user = text(o, "user");
    s.host = text(o, "host");
    s.port = text(o, "port");
    s.programPath = nullableText(o, "program");
    s.programSha256 = nullableText(o, "programSha256");
    // A sequence's own start returns here, so changedSinceLoad, the full values and the plans keep
    // their defaults.
    if (form.sequenceKind) {
        sequenceStart(o, s);
        return s;
    }
    // A start run as a step of a sequence names that sequence and its step.
    if (form.sequenceMember)
        s.inSequence = SequencePlace{text(o, "sequence"), text(o, "step")};
    s.changedSinceLoad = o.at_key("changedSinceLoad").get_bool().value_unsafe();
    const object v = member(o, "values");
    s.values = {values(member(v, "A")), values(member(v, "B"))};
    // plans may be null, and the start then keeps no plans.
    const element plans = o.at_key("plans").value_unsafe();
    if (!plans.is_null()) {
        const object p = plans.get_object().value_unsafe();
        s.plans = std::array<RunPlan, 2>{plan(member(p, "A")), plan(member(p, "B"))};
    }
    return s;
}

std::optional<DispensedDose> dose(element value)
{
    // A channel whose dispensed member is null gets no dose.
    if (value.is_null())
        return std::nullopt;
    const object o = value.get_object().value_unsafe();
    return DispensedDose{.milliseconds = o.at_key("movedMilliseconds").get_int64().value_unsafe(),
                         .microlitres = o.at_key("volumeUl").get_double().value_unsafe(),
                         .lowerBound = o.at_key("lowerBound").get_bool().value_unsafe()};
}

JobEnd end(object o)
{
    const object d = member(o, "dispensed");
    return JobEnd{.outcome = text(o, "outcome"),
                  .dispensed = {dose(d.at_key("A").value_unsafe()), dose(d.at_key("B").value_unsafe())}};
}

JobStep step(object o, LineForm form)
{
    // The state text is mapped through stepStateOf. The text member is read only when readRecord's
    // scan found one.
    return JobStep{text(o, "step"), *stepStateOf(o.at_key("state").get_string().value_unsafe()),
                   form.text ? std::optional(text(o, "text")) : std::nullopt};
}

decltype(HistoryRecord::body) body(object o, std::string_view type, LineForm form)
{
    // Types are tried in this order, and any type left over is a channel's line. Without a clock
    // member it is a status. With one, it is JobMotion when the clock is "started" and JobProgress
    // for any other clock value.
    if (type == "start")
        return start(o, form);
    if (type == "end")
        return end(o);
    if (type == "message")
        return JobMessage{text(o, "text")};
    if (type == "sequence")
        return step(o, form);
    if (!form.clock)
        return JobStatus{channel(o), text(o, "status")};
    if (o.at_key("clock").get_string().value_unsafe() == "started")
        return JobMotion{channel(o)};
    return JobProgress{channel(o)};
}

// The record, or why the object holds none.
void readRecord(object o, LineReading& reading)
{
    // One pass over the members gathers what choosing the rules needs. The first non-empty string
    // "type" is kept. The first non-empty "job" string fills job and each further one goes to
    // moreJobs, so a line naming two jobs reports both. The last string "prev" wins, and the last
    // "kind" member decides sequenceKind.
    std::string_view type;
    LineForm form;
    for (const auto field : o) {
        if (field.key == "type" && field.value.is_string() && type.empty())
            type = field.value.get_string().value_unsafe();
        else if (field.key == "clock")
            form.clock = true;
        else if (field.key == "text")
            form.text = true;
        else if (field.key == "sequence")
            form.sequenceMember = true;
        else if (field.key == "kind")
            form.sequenceKind = field.value.is_string() && field.value.get_string().value_unsafe() == "sequence";
        else if (field.key == "job" && field.value.is_string() && !field.value.get_string().value_unsafe().empty())
            (reading.job.empty() ? reading.job : reading.moreJobs.emplace_back()) = field.value.get_string().value_unsafe();
        else if (field.key == "prev" && field.value.is_string()) {
            reading.prev = field.value.get_string().value_unsafe();
            reading.hasPrev = true;
        }
    }
    // No rules for this type and form means the type is unknown, so a fault is reported and no
    // record is built.
    const auto rules = recordRules(type, form);
    if (rules.empty()) {
        reading.fault = "no known \"type\"";
        return;
    }
    // The readers below take members and the parsed time without checks, so they may run only
    // after ruleBreach finds nothing.
    if (auto breach = ruleBreach(o, rules)) {
        reading.fault = std::move(*breach);
        return;
    }
    const auto ms = parseIsoUtcTime(o.at_key("time").get_string().value_unsafe());
    // record.time is built from the millisecond count that parseIsoUtcTime returns.
    reading.record.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(*ms));
    reading.record.body = body(o, type, form);
    // isRecord is set last, once time and body are both filled.
    reading.isRecord = true;
}

} // namespace

bool looksTorn(std::string_view line)
{
    // A non-empty line looks torn when it starts with the record opening or is itself a prefix of
    // it. `{"jo` and `{"job":"x` both look torn; `[1` does not.
    constexpr std::string_view RECORD_START = R"({"job":")";
    return !line.empty() && (line.starts_with(RECORD_START) || RECORD_START.starts_with(line));
}

void readLine(std::string_view line, simdjson::dom::parser& parser, LineReading& reading)
{
    // The flags and lists are cleared first, since one reading may be reused from line to line.
    // prev is left as it was, and only hasPrev tells whether this line set it. The hash is taken
    // of every line, JSON or not.
    sha256Hex(line, reading.hash);
    reading.hasPrev = false;
    reading.job.clear();
    reading.moreJobs.clear();
    reading.isRecord = false;
    reading.fault.clear();
    element document;
    object o;
    // parse is told not to copy the line into padded storage, so the padding past the line's end
    // must be readable. get returns an error code that is zero on success, so json holds only when
    // parsing succeeds and the root is an object.
    reading.json = !parser.parse(line.data(), line.size(), false).get(document) && !document.get_object().get(o);
    // Only a line that is not JSON can look torn.
    reading.looksTorn = !reading.json && looksTorn(line);
    if (reading.json)
        readRecord(o, reading);
}
