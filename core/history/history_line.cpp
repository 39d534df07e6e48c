/*
 * Reads one history line into a LineReading. It hashes the bytes and parses them with simdjson;
 * for a JSON object it scans the members once for the type, the job ids, the prev and which
 * optional members appear (the LineForm). recordRules picks the rules for that type and form, and
 * ruleBreach checks them. Only after that check are members read with value_unsafe into the
 * record's body.
 */
#include "history_line.h"

#include "channel_fields.h"
#include "iso_time.h"
#include "record_rules.h"
#include "sha256_hex.h"

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// The members of an object the rules have checked: each is there once, with
// its type. They are taken mostly in the order the writer writes them, so
// each is looked for after the one taken before it, then from the start.
class Members {
public:
    explicit Members(object o) : object_(o), next_(o.begin()) {}

    // Looks from just after the member taken last, so members asked for in written order are each
    // found on the first step. A member found there moves next_ past it.
    element operator[](std::string_view key)
    {
        for (auto at = next_; at != object_.end(); ++at) {
            if (at.key_equals(key)) {
                next_ = at;
                ++next_;
                return at.value();
            }
        }
        // A key lying before next_ is found by at_key from the start, and next_ stays where it
        // was; value_unsafe relies on the rules having checked that the member is there.
        return object_.at_key(key).value_unsafe();
    }
    std::string text(std::string_view key) { return std::string((*this)[key].get_string().value_unsafe()); }
    std::optional<std::string> nullableText(std::string_view key)
    {
        const element value = (*this)[key];
        return value.is_null() ? std::nullopt : std::optional(std::string(value.get_string().value_unsafe()));
    }
    Members member(std::string_view key) { return Members((*this)[key].get_object().value_unsafe()); }
    std::int64_t whole(std::string_view key) { return (*this)[key].get_int64().value_unsafe(); }

private:
    object object_;
    object::iterator next_;
};

Channel channel(Members o)
{
    // Any text other than "A" reads as Channel::B.
    return o["channel"].get_string().value_unsafe() == "A" ? Channel::A : Channel::B;
}

PumpChannelSettings values(Members o)
{
    PumpChannelSettings s;
    // A field with a member pointer in `text` is a string; a field without one is the whole number
    // stored in `selected`.
    for (const ChannelField& field : CHANNEL_FIELDS) {
        if (field.text)
            s.*field.text = o.text(field.key);
        else
            s.selected = int(o.whole(field.key));
    }
    return s;
}

RunPlan plan(Members o)
{
    return RunPlan{.timerCount = o["timerCount"].get_double().value_unsafe(),
                   .prescaler = std::int32_t(o.whole("prescaler")),
                   .durationSeconds = std::uint32_t(o.whole("durationSeconds"))};
}

// A sequence's start keeps each channel's flow unit in its values.
void sequenceStart(Members& o, JobStart& s)
{
    s.sequenceName = o.text("name");
    s.sequenceSteps = o.whole("steps");
    Members units = o.member("flowUnits");
    // A null unit leaves the channel unselected (selected 0, empty unit); a string selects it
    // (selected 1).
    for (const char* channel : {"A", "B"}) {
        const auto unit = units.nullableText(channel);
        PumpChannelSettings& values = s.values[channel[0] == 'A' ? 0 : 1];
        values.flowUnit = unit.value_or("");
        values.selected = unit ? 1 : 0;
    }
}

JobStart start(Members o, LineForm form)
{
    JobStart s;
    s.source = o.text("source");
    s.kind = o.text("kind");
    s.version = o.text("version");
    s.user = o.text("user");
    s.host = o.text("host");
    s.port = o.text("port");
    s.programPath = o.nullableText("program");
    s.programSha256 = o.nullableText("programSha256");
    // A sequence's start returns here, so changedSinceLoad, the values, the plans and a sequence
    // place are never read for it.
    if (form.sequenceKind) {
        sequenceStart(o, s);
        return s;
    }
    s.changedSinceLoad = o["changedSinceLoad"].get_bool().value_unsafe();
    Members v = o.member("values");
    s.values = {values(v.member("A")), values(v.member("B"))};
    const element plans = o["plans"];
    // A null "plans" leaves s.plans empty.
    if (!plans.is_null()) {
        Members p(plans.get_object().value_unsafe());
        s.plans = std::array<RunPlan, 2>{plan(p.member("A")), plan(p.member("B"))};
    }
    if (form.sequenceMember)
        s.inSequence = SequencePlace{o.text("sequence"), o.text("step")};
    return s;
}

std::optional<DispensedDose> dose(element value)
{
    if (value.is_null())
        return std::nullopt;
    Members o(value.get_object().value_unsafe());
    return DispensedDose{.milliseconds = o.whole("movedMilliseconds"),
                         .microlitres = o["volumeUl"].get_double().value_unsafe(),
                         .lowerBound = o["lowerBound"].get_bool().value_unsafe()};
}

JobEnd end(Members o)
{
    JobEnd end{.outcome = o.text("outcome"), .dispensed = {}};
    Members d = o.member("dispensed");
    end.dispensed = {dose(d["A"]), dose(d["B"])};
    return end;
}

JobStep step(Members o, LineForm form)
{
    JobStep step{.step = o.text("step"), .state = *stepStateOf(o["state"].get_string().value_unsafe()), .text = {}};
    if (form.text)
        step.text = o.text("text");
    return step;
}

decltype(HistoryRecord::body) body(object record, std::string_view type, LineForm form)
{
    Members o(record);
    if (type == "start")
        return start(o, form);
    if (type == "end")
        return end(o);
    if (type == "message")
        return JobMessage{o.text("text")};
    if (type == "sequence")
        return step(o, form);
    // Any other type is told by its "clock" member: none means a status line, "started" a motion
    // marker, any other value a progress line.
    if (!form.clock)
        return JobStatus{channel(o), o.text("status")};
    if (o["clock"].get_string().value_unsafe() == "started")
        return JobMotion{channel(o)};
    return JobProgress{channel(o)};
}

// The record, or why the object holds none.
void readRecord(object o, LineReading& reading)
{
    std::string_view type;
    LineForm form;
    // Only the first string "type" counts, and a later string "prev" replaces an earlier one. The
    // first non-empty string "job" goes to `job`, every further one to moreJobs. The form flags
    // come from which members are present, so the rules chosen fit the members the object holds.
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
    const auto rules = recordRules(type, form);
    // No rules means the type, or its form, is not known.
    if (rules.empty()) {
        reading.fault = "no known \"type\"";
        return;
    }
    if (auto breach = ruleBreach(o, rules)) {
        reading.fault = std::move(*breach);
        return;
    }
    const auto ms = parseIsoUtcTime(o.at_key("time").get_string().value_unsafe());
    reading.record.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(*ms));
    reading.record.body = body(o, type, form);
    reading.isRecord = true;
}

} // namespace

bool looksTorn(std::string_view line)
{
    constexpr std::string_view RECORD_START = R"({"job":")";
    // True for `{"job":"abc...` and for a cut prefix such as `{"jo`; an empty line is never torn.
    return !line.empty() && (line.starts_with(RECORD_START) || RECORD_START.starts_with(line));
}

void readLine(std::string_view line, simdjson::dom::parser& parser, LineReading& reading)
{
    // Every line is hashed, JSON or not, so that the chain can be checked against lines that fail
    // to parse.
    sha256Hex(line, reading.hash);
    // The reading is reused, so each field that tells about this line is reset; prev and record
    // keep old contents, which only hasPrev and isRecord make meaningful.
    reading.hasPrev = false;
    reading.job.clear();
    reading.moreJobs.clear();
    reading.isRecord = false;
    reading.fault.clear();
    element document;
    object o;
    // The false argument stops simdjson from copying the line into padded memory of its own, so
    // the caller's buffer must hold the padding. `get` returns an error code, so json is true only
    // when the parse succeeded and the root is an object.
    reading.json = !parser.parse(line.data(), line.size(), false).get(document) && !document.get_object().get(o);
    reading.looksTorn = !reading.json && looksTorn(line);
    if (reading.json)
        readRecord(o, reading);
}
