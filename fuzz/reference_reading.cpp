/*
 * Reads a job history log into lines, bad lines and per-job summaries, using strict JSON parsing
 * and explicit record rules. The bytes are split at newlines, and each line is parsed with
 * StrictSax and checked against the record schemas. Each line must also continue the hash chain,
 * with its "prev" equal to the SHA-256 hex of an earlier line. Runs of non-JSON lines are judged
 * torn or not once the next JSON line, or the end, shows how the chain continues. Valid records
 * are grouped by "job" into Job entries. For a job with no end record, the dispensed dose is
 * estimated from its start plans and status events, and step doses are added into an unended
 * sequence.
 */
#include "reference_reading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "iso_time.h"
#include "sha256_hex.h"

namespace {

using nlohmann::json;

// Valid as the history takes JSON: each key once in its object, no number
// beyond a double or a whole number beyond 64 bits, at most 1024 levels.
struct StrictSax : nlohmann::json_sax<json> {
    // One key set per open object, used as a stack, so duplicates are found within each object.
    std::vector<std::set<std::string>> keys;
    std::size_t depth = 0;
    bool ok = true;
    bool duplicate = false;
    bool jobKey = false;            // the key just read is a top-level "job"
    std::vector<std::string> jobs;  // what each top-level "job" names

    bool open()
    {
        // ok stays false once set; the 1025th level of nesting fails the parse.
        ok = ok && ++depth <= 1024;
        return ok;
    }
    bool value()
    {
        jobKey = false;
        return true;
    }
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    // Needs a finite value whose text has a point or an exponent, so 1e400 fails, and so does an
    // integer token that was read as a double.
    bool number_float(number_float_t value, const string_t& text) override
    {
        jobKey = false;
        // A whole number too long for 64 bits is read as a double here.
        ok = ok && std::isfinite(value) && text.find_first_of(".eE") != std::string::npos;
        return ok;
    }
    bool string(string_t& text) override
    {
        // Only a non-empty string value that directly follows a top-level "job" key is recorded; a
        // number or an object given for "job" is not.
        if (jobKey && !text.empty())
            jobs.push_back(text);
        return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override
    {
        jobKey = false;
        keys.emplace_back();
        return open();
    }
    bool key(string_t& name) override
    {
        // Each object has its own set, so the same key in two sibling or nested objects is not a
        // duplicate.
        duplicate = duplicate || !keys.back().insert(name).second;
        // Depth 1 is the outermost object, so a "job" key in a nested object does not count.
        jobKey = depth == 1 && name == "job";
        return true;  // a duplicate is valid JSON; the record check refuses it
    }
    bool end_object() override
    {
        keys.pop_back();
        --depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        jobKey = false;
        return open();
    }
    bool end_array() override
    {
        --depth;
        return true;
    }
    // Returning false makes sax_parse return false for any syntax error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// One line's reading. hash is taken over the raw text; json means one strict JSON object; torn
// means the line may be a cut-off record.
struct Line {
    std::string hash;
    bool json = false;
    bool duplicate = false;
    std::vector<std::string> jobs;
    bool torn = false;
    std::optional<nlohmann::json> value;  // the object, when it is one
};

bool isSha(const json& v)
{
    if (!v.is_string())
        return false;
    const std::string s = v;
    // Only lowercase hex passes, so an uppercase digest is refused.
    return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool textIn(const json& v, std::initializer_list<const char*> words)
{
    return v.is_string() && std::any_of(words.begin(), words.end(), [&](const char* w) { return v == w; });
}

bool isWhole(const json& v, double min, double max)
{
    if (!v.is_number_integer())
        return false;
    // An unsigned value above the int64 maximum, e.g. 2^63, is refused before get<std::int64_t> is
    // called.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return false;
    const double d = double(v.get<std::int64_t>());
    return d >= min && d <= max;
}

bool isNumber(const json& v, double min, double max)
{
    return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= min && v.get<double>() <= max;
}

bool hasKeys(const json& o, std::set<std::string> names)
{
    // The object's keys must equal the set exactly: a missing key or an extra key both fail.
    if (!o.is_object() || o.size() != names.size())
        return false;
    for (const auto& [k, v] : o.items())
        if (!names.count(k))
            return false;
    return true;
}

bool channelValues(const json& v)
{
    if (!hasKeys(v, {"syringeVolume", "syringeDiameter", "flowRate", "flowUnit", "targetMode", "targetValue", "targetUnit", "selected"}))
        return false;
    for (const char* k : {"syringeVolume", "syringeDiameter", "flowRate", "flowUnit", "targetMode", "targetValue", "targetUnit"})
        if (!v[k].is_string())
            return false;
    // selected must be an integer token, so 1.0 fails even though it equals 1.
    return isWhole(v["selected"], 0, 1);
}

bool channelPlan(const json& v)
{
    // stepValue may be null or any finite number; timerCount may be fractional up to 65535;
    // durationSeconds must fit 32 bits unsigned.
    return hasKeys(v, {"stepValue", "timerCount", "prescaler", "durationSeconds"})
        && (v["stepValue"].is_null() || isNumber(v["stepValue"], -HUGE_VAL, HUGE_VAL))
        && isNumber(v["timerCount"], 0, 65535) && isWhole(v["prescaler"], 0, 1024)
        && isWhole(v["durationSeconds"], 0, 4294967295.0);
}

bool dose(const json& v)
{
    // A channel's dose is either null or an exact three-key object with a boolean lowerBound.
    return v.is_null()
        || (hasKeys(v, {"movedMilliseconds", "volumeUl", "lowerBound"})
            && isWhole(v["movedMilliseconds"], 0, 9.3e18) && isNumber(v["volumeUl"], 0, HUGE_VAL)
            && v["lowerBound"].is_boolean());
}

bool isRecord(const json& o)
{
    // Every record also carries job, type, time and prev: a non-empty job, a time that
    // parseIsoUtcTime accepts and a hex prev.
    const auto common = [&](std::set<std::string> more) {
        more.insert({"job", "type", "time", "prev"});
        return hasKeys(o, more) && o["job"].is_string() && o["job"] != "" && o["time"].is_string()
            && parseIsoUtcTime(o["time"].get<std::string>()) && isSha(o["prev"]);
    };
    const auto named = [](const json& v) { return v.is_string() && v != ""; };
    const auto textOrNull = [](const json& v) { return v.is_null() || v.is_string(); };
    const json type = o.contains("type") ? o["type"] : json();
    // A sequence start carries flow units instead of values and plans; each unit is null or a
    // string.
    if (type == "start" && o.contains("kind") && o["kind"] == "sequence")
        return common({"source", "kind", "version", "user", "host", "port", "program", "programSha256", "name", "steps",
                       "flowUnits"})
            && textIn(o["source"], {"console", "pump-run"}) && o["version"].is_string() && o["user"].is_string()
            && o["host"].is_string() && o["port"].is_string() && o["program"].is_string() && isSha(o["programSha256"])
            && o["name"].is_string() && isWhole(o["steps"], 1, 9.3e18) && hasKeys(o["flowUnits"], {"A", "B"})
            && textOrNull(o["flowUnits"]["A"]) && textOrNull(o["flowUnits"]["B"]);
    // A start that names a sequence must also name a non-empty step, or it is refused before its
    // keys are compared.
    if (type == "start" && o.contains("sequence") && !(named(o["sequence"]) && o.contains("step") && named(o["step"])))
        return false;
    // The key set grows by sequence and step when a sequence is named. Program and programSha256
    // may each be null independently.
    if (type == "start")
        return common(o.contains("sequence")
                          ? std::set<std::string>{"source", "kind", "version", "user", "host", "port", "program",
                                                  "programSha256", "changedSinceLoad", "values", "plans", "sequence", "step"}
                          : std::set<std::string>{"source", "kind", "version", "user", "host", "port", "program",
                                                  "programSha256", "changedSinceLoad", "values", "plans"})
            && textIn(o["source"], {"console", "pump-run"}) && textIn(o["kind"], {"run", "home"})
            && o["version"].is_string() && o["user"].is_string() && o["host"].is_string() && o["port"].is_string()
            && (o["program"].is_null() || o["program"].is_string())
            && (o["programSha256"].is_null() || isSha(o["programSha256"])) && o["changedSinceLoad"].is_boolean()
            && hasKeys(o["values"], {"A", "B"}) && channelValues(o["values"]["A"]) && channelValues(o["values"]["B"])
            && (o["plans"].is_null()
                || (hasKeys(o["plans"], {"A", "B"}) && channelPlan(o["plans"]["A"]) && channelPlan(o["plans"]["B"])));
    if (type == "status" && o.contains("clock"))
        return common({"channel", "clock"}) && textIn(o["channel"], {"A", "B"}) && textIn(o["clock"], {"started", "running"});
    if (type == "status")
        return common({"channel", "status"}) && textIn(o["channel"], {"A", "B"}) && o["status"].is_string();
    if (type == "message")
        return common({"text"}) && o["text"].is_string();
    // Text is allowed only with the state "waiting for the operator".
    if (type == "sequence" && o.contains("text"))
        return common({"step", "state", "text"}) && named(o["step"]) && o["state"] == "waiting for the operator"
            && o["text"].is_string();
    if (type == "sequence")
        return common({"step", "state"}) && named(o["step"])
            && textIn(o["state"], {"running", "waiting", "paused", "resumed", "done", "still waiting"});
    if (type == "end")
        return common({"outcome", "dispensed"})
            && textIn(o["outcome"], {"completed", "far limit", "ended", "stopped", "not connected",
                                     "device not connected", "line failed", "stop not confirmed"})
            && hasKeys(o["dispensed"], {"A", "B"}) && dose(o["dispensed"]["A"]) && dose(o["dispensed"]["B"]);
    // A missing or unknown type is not a record.
    return false;
}

Line readLineRef(const std::string& text)
{
    Line line;
    // The hash is taken even for invalid lines, so a later "prev" can link to or past them.
    line.hash = sha256Hex(text);
    StrictSax sax;
    // nlohmann-json stops at a NUL byte; JSON has none outside a string's
    // escapes.
    // It also passes over a byte order mark, which JSON text has none of.
    line.json = text.find('\0') == std::string::npos && !text.starts_with("\xEF\xBB\xBF")
        && json::sax_parse(text, &sax, json::input_format_t::json, true, false) && sax.ok;
    line.duplicate = sax.duplicate;
    line.jobs = sax.jobs;
    if (line.json) {
        // A second parse builds the value; only an object is kept, so a valid array or number line
        // is not JSON here.
        json value = json::parse(text, nullptr, false);
        line.json = value.is_object();
        if (line.json)
            line.value = std::move(value);
    }
    const std::string start = R"({"job":")";
    // A non-JSON, non-empty line is torn when it starts with {"job":" or is a prefix of it, e.g.
    // {"jo is torn but {"x":1 is not.
    line.torn = !line.json && !text.empty() && (text.starts_with(start) || start.starts_with(text));
    return line;
}

struct Event {
    std::int64_t ms;
    int kind;  // 0 status, 1 moving, 2 message, 3 a step, 4 an operator text
    std::optional<int> channel;
};

struct Job {
    ReferenceJob out;
    std::shared_ptr<JobStart> start;
    std::vector<Event> events;
    std::int64_t latest = 0;
    bool isSequence = false;
    std::optional<std::size_t> sequence;  // a dose step's, once its sequence started
};

JobStart startOf(const json& o)
{
    JobStart s;
    // A sequence start has no values, so a null flow unit gives unit "" and selected 0, and a
    // string gives that unit and selected 1.
    if (o["kind"] == "sequence") {
        for (int c = 0; c < 2; ++c) {
            const json& unit = o["flowUnits"][c == 0 ? "A" : "B"];
            s.values[std::size_t(c)].flowUnit = unit.is_null() ? "" : unit.get<std::string>();
            s.values[std::size_t(c)].selected = unit.is_null() ? 0 : 1;
        }
        return s;
    }
    for (int c = 0; c < 2; ++c) {
        const json& v = o["values"][c == 0 ? "A" : "B"];
        PumpChannelSettings& p = s.values[std::size_t(c)];
        p.flowRate = v["flowRate"];
        p.flowUnit = v["flowUnit"];
        p.syringeDiameter = v["syringeDiameter"];
        p.selected = v["selected"].get<int>();
    }
    // Without plans the start's plans are left as JobStart holds them, and the job later gets no
    // estimated dose.
    if (!o["plans"].is_null()) {
        std::array<RunPlan, 2> plans{};
        for (int c = 0; c < 2; ++c) {
            const json& p = o["plans"][c == 0 ? "A" : "B"];
            plans[std::size_t(c)] = RunPlan{p["timerCount"].get<double>(), p["prescaler"].get<std::int32_t>(),
                                            p["durationSeconds"].get<std::uint32_t>()};
        }
        s.plans = plans;
    }
    return s;
}

} // namespace

ReferenceReading referenceReading(std::string_view bytes)
{
    ReferenceReading result;
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Each newline-ended segment becomes a line, e.g. "a\nb" gives the line "a" and leaves "b" as
    // unterminated text.
    for (std::size_t end; (end = bytes.find('\n', from)) != std::string_view::npos; from = end + 1)
        lines.emplace_back(bytes.substr(from, end - from));
    const bool cutLast = from < bytes.size();

    std::vector<Job> jobs;
    std::map<std::string, std::size_t> index;
    // Jobs are created on first mention and kept in that order; callers hold indices into jobs,
    // since references would dangle when the vector grows.
    const auto job = [&](const std::string& id) -> Job& {
        if (!index.count(id)) {
            index[id] = jobs.size();
            jobs.emplace_back().out.id = id;
        }
        return jobs[index[id]];
    };
    const auto damage = [&](const std::vector<std::string>& ids) {
        for (const auto& id : ids)
            job(id).out.damaged = true;
    };

    std::string lastHash(64, '0');
    std::vector<std::string> lastJobs;
    // Consecutive non-JSON lines wait here until the next JSON line or the end decides whether
    // they are torn.
    std::vector<std::pair<std::int64_t, Line>> notJson;
    bool damageNext = false;
    // The run is Torn only when the chain skips past it and every line in it looks torn; otherwise
    // every line is NotJson and the jobs on both sides are damaged.
    const auto settle = [&](bool chained, const std::vector<std::string>& after) {
        bool torn = chained;
        for (const auto& [n, l] : notJson)
            torn = torn && l.torn;
        for (const auto& [n, l] : notJson)
            result.bad.emplace_back(n, torn ? BadLine::Fault::Torn : BadLine::Fault::NotJson);
        if (!notJson.empty() && !torn) {
            damage(lastJobs);
            damage(after);
        }
        notJson.clear();
    };
    std::int64_t number = 0;
    for (const std::string& text : lines) {
        ++number;
        Line line = readLineRef(text);
        const bool dup = line.duplicate;
        if (!line.json) {
            notJson.emplace_back(number, std::move(line));
            continue;
        }
        const json& o = *line.value;
        const bool record = !dup && isRecord(o);
        // A record names its own job; any other JSON line names every top-level "job" string it
        // holds.
        std::vector<std::string> ids;
        if (record)
            ids.push_back(o["job"]);
        else
            ids = line.jobs;  // each "job" member, duplicates too
        std::optional<std::string> prev;
        if (o.contains("prev") && o["prev"].is_string())
            prev = o["prev"];
        // A line may link to the last JSON line, past the run's last non-JSON line, or to that
        // last one. Only the first two let the run count as torn. A line without a string prev
        // matches none, so it is ChainBroken.
        const bool toLast = prev == lastHash;
        bool pastCut = false;
        for (std::size_t i = 0; i + 1 < notJson.size(); ++i)
            pastCut = pastCut || prev == notJson[i].second.hash;
        const bool toNotJson = !notJson.empty() && prev == notJson.back().second.hash;
        settle(toLast || pastCut, ids);
        // A broken chain is reported before any record fault and damages the jobs named on both
        // sides.
        if (!toLast && !pastCut && !toNotJson) {
            result.bad.emplace_back(number, BadLine::Fault::ChainBroken);
            damage(lastJobs);
            damage(ids);
        } else if (!record) {
            result.bad.emplace_back(number, BadLine::Fault::NotARecord);
            damage(ids);
        } else {
            Job& j = job(ids[0]);
            const std::int64_t ms = *parseIsoUtcTime(o["time"].get<std::string>());
            const std::string type = o["type"];
            // A second start, a second end, or a sequence record in a started non-sequence job is
            // refused. A sequence record before any start is accepted.
            if (type == "start" && j.out.hasStart) {
                result.bad.emplace_back(number, BadLine::Fault::NotARecord);
                j.out.damaged = true;
            } else if (type == "end" && j.out.outcome) {
                result.bad.emplace_back(number, BadLine::Fault::NotARecord);
                j.out.damaged = true;
            } else if (type == "sequence" && j.out.hasStart && !j.isSequence) {
                result.bad.emplace_back(number, BadLine::Fault::NotARecord);
                j.out.damaged = true;
            } else {
                if (type == "start") {
                    j.out.hasStart = true;
                    j.out.startMs = ms;
                    j.start = std::make_shared<JobStart>(startOf(o));
                    j.isSequence = o["kind"] == "sequence";
                    // A step is tied to its sequence only if that sequence job has already
                    // started, so a step logged before its sequence's start is never tied.
                    if (o.contains("sequence") && index.count(o["sequence"].get<std::string>())) {
                        const std::size_t at = index[o["sequence"].get<std::string>()];
                        if (jobs[at].out.hasStart && jobs[at].isSequence)
                            j.sequence = at;
                    }
                } else if (type == "sequence") {
                    j.events.push_back({ms, 3, std::nullopt});
                    // "still waiting" adds no step event: the event pushed above is removed again.
                    if (o["state"] == "still waiting")
                        j.events.pop_back();
                    if (o.contains("text"))
                        j.events.push_back({ms, 4, std::nullopt});
                } else if (type == "end") {
                    j.out.outcome = o["outcome"];
                    j.out.lastMs = ms;
                    for (int c = 0; c < 2; ++c) {
                        const json& d = o["dispensed"][c == 0 ? "A" : "B"];
                        if (!d.is_null())
                            j.out.dispensed[std::size_t(c)] = DispensedDose{d["movedMilliseconds"].get<std::int64_t>(),
                                                                            d["volumeUl"].get<double>(), d["lowerBound"].get<bool>()};
                    }
                } else if (type == "message") {
                    j.events.push_back({ms, 2, std::nullopt});
                } else if (!o.contains("clock")) {
                    // A status line without a clock is a kind 0 event for its channel; "running"
                    // clock lines add no event.
                    j.events.push_back({ms, 0, o["channel"] == "A" ? 0 : 1});
                } else if (o["clock"] == "started") {
                    j.events.push_back({ms, 1, o["channel"] == "A" ? 0 : 1});
                }
                // The time also extends the linked sequence's latest, so an unended sequence ends
                // at its last step's record.
                j.latest = std::max(j.latest, ms);
                if (j.sequence)
                    jobs[*j.sequence].latest = std::max(jobs[*j.sequence].latest, ms);
            }
        }
        // A JSON line that names no job and is no record damages the jobs on both sides of it: the
        // next line's here, the previous line's below.
        if (damageNext)
            damage(ids);
        damageNext = ids.empty() && !record;
        if (damageNext)
            damage(lastJobs);
        // Only JSON lines reach here, so lastHash and lastJobs always describe the last JSON line.
        lastHash = line.hash;
        lastJobs = ids;
    }
    // Trailing text with no newline counts as a line but is not parsed; only its torn shape
    // decides how it is reported.
    if (cutLast) {
        ++number;
        Line line;
        const std::string text(bytes.substr(from));
        const std::string start = R"({"job":")";
        line.torn = text.starts_with(start) || start.starts_with(text);
        notJson.emplace_back(number, std::move(line));
    }
    // chained is true here, so a final run of torn-looking lines is Torn and damages nothing.
    settle(true, {});
    result.lines = number;

    for (Job& j : jobs) {
        ReferenceJob& r = j.out;
        r.events = j.events.size();
        // Without an end record, the last time is the latest record seen, and a job that also
        // lacks a start is damaged.
        if (!r.outcome) {
            r.lastMs = j.latest;
            if (!r.hasStart)
                r.damaged = true;
            for (int c = 0; c < 2; ++c) {
                r.dispensed[std::size_t(c)] = std::nullopt;
                // An estimate needs a start with plans and the channel selected; sequence starts
                // have no plans, so they get only the step totals below.
                if (!r.hasStart || !j.start->plans || j.start->values[std::size_t(c)].selected != 1)
                    continue;
                std::optional<std::int64_t> from, to;
                // Movement runs from the channel's first clock-started event to its next status
                // event, e.g. started at 1000 and status at 4000 gives 3000 ms.
                for (const Event& e : j.events) {
                    if (e.channel != c)
                        continue;
                    if (!from && e.kind == 1)
                        from = e.ms;
                    else if (from && e.kind == 0) {
                        to = e.ms;
                        break;
                    }
                }
                // Movement with no later status runs to lastMs; a channel that never started
                // moving counts 0 ms.
                const std::int64_t moved = from ? to.value_or(r.lastMs) - *from : 0;
                r.dispensed[std::size_t(c)] =
                    dispensedDose(j.start->values[std::size_t(c)], (*j.start->plans)[std::size_t(c)], moved, true);
            }
        }
    }
    // A sequence without its end: at least what its steps dispensed.
    for (const Job& step : jobs) {
        // Only steps tied to a sequence that has no end record contribute.
        if (!step.sequence || jobs[*step.sequence].out.outcome)
            continue;
        for (std::size_t c = 0; c < 2; ++c) {
            auto& total = jobs[*step.sequence].out.dispensed[c];
            if (!step.out.dispensed[c])
                continue;
            // The loop above has emptied each unended sequence's dose, so the first step with a
            // dose starts a zero total marked as a lower bound.
            if (!total)
                total = DispensedDose{0, 0, true};
            total->milliseconds += step.out.dispensed[c]->milliseconds;
            total->microlitres += step.out.dispensed[c]->microlitres;
        }
    }
    // Jobs are reported in order of first mention, including those created only to be marked
    // damaged.
    for (const Job& j : jobs)
        result.jobs.push_back(j.out);
    return result;
}
