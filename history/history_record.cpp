/*
 * Turns a HistoryRecord into the text of one JSON line, with the object left open for the writer
 * to add the chain's "prev" member and the closing brace. recordText writes the job id, then
 * visits the body with BodyWriter, which appends the type, the time and the body's own members.
 * Every member helper puts a comma before its key, so each nested object is built in a scratch
 * string and appended from its second character to drop that first comma. Per-channel objects
 * follow CHANNELS, A before B.
 */
#include "history_record.h"

#include "iso_time.h"
#include "json_text.h"

namespace {

// The order in which per-channel objects are written: A comes first, so only B's entry carries a
// leading comma.
constexpr std::array<Channel, 2> CHANNELS{Channel::A, Channel::B};

const char* channelName(Channel channel)
{
    // Any channel other than A is named "B".
    return channel == Channel::A ? "A" : "B";
}

// Always appends a leading comma, so key(out, "type") appends ,"type": and no member can open an
// object by itself; nested objects strip it with append(fields, 1).
void key(std::string& out, const char* name)
{
    out += ",\"";
    out += name;
    out += "\":";
}

void textMember(std::string& out, const char* name, std::string_view text)
{
    key(out, name);
    appendJsonString(out, text);
}

// An absent text is written as null rather than left out, so the member is present on every start
// line.
void nullableMember(std::string& out, const char* name, const std::optional<std::string>& text)
{
    if (text)
        textMember(out, name, *text);
    else
        key(out, name), out += "null";
}

void numberMember(std::string& out, const char* name, double number)
{
    key(out, name);
    appendJsonNumber(out, number);
}

void flagMember(std::string& out, const char* name, bool flag)
{
    key(out, name);
    out += flag ? "true" : "false";
}

void writeValues(std::string& out, const PumpChannelSettings& s)
{
    textMember(out, "syringeVolume", s.syringeVolume);
    textMember(out, "syringeDiameter", s.syringeDiameter);
    textMember(out, "flowRate", s.flowRate);
    textMember(out, "flowUnit", s.flowUnit);
    textMember(out, "targetMode", s.targetMode);
    textMember(out, "targetValue", s.targetValue);
    textMember(out, "targetUnit", s.targetUnit);
    // The selection is written as a number, unlike the other values, which stay texts as the
    // settings hold them.
    numberMember(out, "selected", double(s.selected));
}

void writePlan(std::string& out, const PumpChannelSettings& settings, const RunPlan& plan)
{
    // The step value is derived from the channel's settings, not taken from the plan.
    numberMember(out, "stepValue", stepValue(settings));
    numberMember(out, "timerCount", plan.timerCount);
    numberMember(out, "prescaler", double(plan.prescaler));
    numberMember(out, "durationSeconds", double(plan.durationSeconds));
}

// Visitor over the record's body, built as BodyWriter{out, record.time}; that aggregate order is
// why out is declared before recordTime. Each body writes its "type" member first and then the
// time, so every line starts job, type, time.
struct BodyWriter {
    std::string& out;

    void operator()(const JobStart& start)
    {
        textMember(out, "type", "start");
        time();
        textMember(out, "source", start.source);
        textMember(out, "kind", start.kind);
        textMember(out, "version", start.version);
        textMember(out, "user", start.user);
        textMember(out, "host", start.host);
        textMember(out, "port", start.port);
        nullableMember(out, "program", start.programPath);
        nullableMember(out, "programSha256", start.programSha256);
        flagMember(out, "changedSinceLoad", start.changedSinceLoad);
        key(out, "values");
        out += '{';
        for (Channel channel : CHANNELS) {
            out += channel == Channel::A ? "\"A\":{" : ",\"B\":{";
            std::string fields;
            writeValues(fields, start.values[channelIndex(channel)]);
            // Here fields begins with ,"syringeVolume": and the copy starts at the quote after
            // that comma.
            out.append(fields, 1);  // without the first comma
            out += '}';
        }
        out += '}';
        key(out, "plans");
        // A start without plans, such as a homing, still carries its values but writes
        // "plans":null.
        if (!start.plans) {
            out += "null";
            return;
        }
        out += '{';
        for (Channel channel : CHANNELS) {
            out += channel == Channel::A ? "\"A\":{" : ",\"B\":{";
            std::string fields;
            writePlan(fields, start.values[channelIndex(channel)], (*start.plans)[channelIndex(channel)]);
            out.append(fields, 1);
            out += '}';
        }
        out += '}';
    }
    // A channel's status line: its text, or where its motion's clock is.
    void channelStatus(Channel channel, const char* member, std::string_view text)
    {
        textMember(out, "type", "status");
        time();
        textMember(out, "channel", channelName(channel));
        textMember(out, member, text);
    }
    void operator()(const JobStatus& status) { channelStatus(status.channel, "status", status.text); }
    // Motion reuses the status line's shape with a "clock" member in place of "status".
    void operator()(const JobMotion& motion) { channelStatus(motion.channel, "clock", "started"); }
    // Each periodic progress note becomes a "clock":"running" status line for the channel.
    void operator()(const JobProgress& progress) { channelStatus(progress.channel, "clock", "running"); }
    void operator()(const JobMessage& message)
    {
        textMember(out, "type", "message");
        time();
        textMember(out, "text", message.text);
    }
    void operator()(const JobEnd& end)
    {
        textMember(out, "type", "end");
        time();
        textMember(out, "outcome", end.outcome);
        key(out, "dispensed");
        out += '{';
        for (Channel channel : CHANNELS) {
            out += channel == Channel::A ? "\"A\":" : ",\"B\":";
            const auto& dose = end.dispensed[channelIndex(channel)];
            // A channel the run did not move gets null rather than an object of zeros.
            if (!dose) {
                out += "null";
                continue;
            }
            std::string fields;
            numberMember(fields, "movedMilliseconds", double(dose->milliseconds));
            numberMember(fields, "volumeUl", dose->microlitres);
            flagMember(fields, "lowerBound", dose->lowerBound);
            out += '{';
            out.append(fields, 1);
            out += '}';
        }
        out += '}';
    }

    // Uses the time stamped when the record was queued, not the time it is written.
    void time() { textMember(out, "time", isoUtcTime(recordTime)); }

    std::chrono::system_clock::time_point recordTime;
};

} // namespace

std::string recordText(const HistoryRecord& record)
{
    // The job id always comes first, before whatever the body writes.
    std::string out = "{\"job\":";
    appendJsonString(out, record.job);
    std::visit(BodyWriter{out, record.time}, record.body);
    return out;
}
