/*
 * Turns the jobs the history reader summed up into what pump-history prints: the padded table and
 * JSON lines of list, the timeline of show and the CSV of export. jobsBetween first picks the jobs
 * and orders them. For a long list, jobTable and writeJobsJson split it into two halves, format
 * one here and one on a second thread, and join them in order so the newest-first order holds. The
 * table is built in two passes, cells then padded rows, because a column's width is only known
 * once both halves have their cells.
 */
#include "history_listing.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <span>
#include <thread>
#include <cstdio>
#include <ctime>

#include "iso_time.h"
#include "json_text.h"
#include "job_summary_text.h"

namespace {

// The channels in the order every output writes them; appendJobJson relies on A coming before B
// when it places its comma.
constexpr std::array<Channel, 2> CHANNELS{Channel::A, Channel::B};

const char* channelName(Channel channel)
{
    return channel == Channel::A ? "A" : "B";
}

// Milliseconds since the epoch as ISO text in UTC, the form the JSON and CSV use; the table and
// timeline use localTime instead.
std::string isoText(std::int64_t ms)
{
    return isoUtcTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
}

// snprintf into a 64-byte buffer cuts a longer text short rather than overrun it.
std::string formatNumber(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The volume as appendJsonNumber writes it, so a CSV volume reads the same as the JSON one.
std::string shortestNumber(double value)
{
    std::string text;
    appendJsonNumber(text, value);
    return text;
}

std::string outcomeColumn(const JobSummary& job)
{
    return job.damaged ? job.outcomeText() + " (damaged)" : job.outcomeText();
}

// Quotes a field only when it holds a comma, quote, CR or LF, doubling each quote inside: a,b
// becomes "a,b" and say "hi" becomes "say ""hi""".
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The leading comma means this cannot write the first member of an object, which is why
// appendJobJson writes "job" by hand.
void jsonMember(std::string& out, const char* name, const std::string& text)
{
    out += ",\"";
    out += name;
    out += "\":";
    appendJsonString(out, text);
}

// Volume, diameter, rate and target as the timeline shows them; with a plan, the timer count
// rounded to a whole number, its prescaler and the duration follow a semicolon.
std::string settingsText(const PumpChannelSettings& s, const std::optional<RunPlan>& plan)
{
    std::string text = s.syringeVolume + " syringe, " + s.syringeDiameter + " mm, " + s.flowRate + " " + s.flowUnit
        + ", " + s.targetMode + " " + s.targetValue + " " + s.targetUnit;
    if (plan)
        text += formatNumber("; count %.0f", plan->timerCount) + " at prescaler " + std::to_string(plan->prescaler)
            + ", " + std::to_string(plan->durationSeconds) + " s";
    return text;
}

std::string eventText(const JobEvent& event)
{
    // Status and Moving events dereference their channel, so they must carry one; a kind outside
    // the switch falls back to the event's text.
    switch (event.kind) {
    case JobEvent::Kind::Status: return std::string(channelName(*event.channel)) + ": " + event.text;
    case JobEvent::Kind::Moving: return std::string(channelName(*event.channel)) + " starts moving";
    case JobEvent::Kind::Message: return "message: " + event.text;
    }
    return event.text;
}

} // namespace

std::string localTime(std::int64_t ms, bool withMilliseconds)
{
    // Rounds towards minus infinity so the millisecond part stays in 0..999 before 1970: -1 ms
    // gives second -1 and ".999", where division towards zero would give second 0 and ".-01".
    const std::time_t seconds = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    // localtime_r fills this tm, so the two threads of a long table do not share the static buffer
    // localtime uses.
    localtime_r(&seconds, &parts);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    std::string result = text;
    if (withMilliseconds) {
        std::snprintf(text, sizeof text, ".%03d", int(ms - std::int64_t(seconds) * 1000));
        result += text;
    }
    return result;
}

std::vector<const JobSummary*> jobsBetween(const std::deque<JobSummary>& jobs, std::optional<std::int64_t> sinceMs,
                                           std::optional<std::int64_t> untilMs)
{
    // A job whose start line is damaged is placed by its last line's time, both for the range and
    // for the order.
    const auto startOf = [](const JobSummary& job) { return job.hasStart ? job.startMs : job.lastMs(); };
    std::vector<const JobSummary*> chosen;
    for (const JobSummary& job : jobs)
        if ((!sinceMs || startOf(job) >= *sinceMs) && (!untilMs || startOf(job) < *untilMs))
            chosen.push_back(&job);
    // The check asks for strictly rising starts, because reversal would swap equal starts: starts
    // 1,2,3 come out 3,2,1 by reversal, while 1,1,2 go to stable_sort and come out 2, then both 1s
    // in line order.
    const auto newer = [&](const JobSummary* a, const JobSummary* b) { return startOf(*a) > startOf(*b); };
    // A history is mostly written in the order its jobs start: newest first
    // is then the list turned round. Jobs that started together keep the
    // order of their lines.
    if (std::adjacent_find(chosen.begin(), chosen.end(), [&](auto a, auto b) { return !newer(b, a); }) == chosen.end())
        std::reverse(chosen.begin(), chosen.end());
    else
        std::stable_sort(chosen.begin(), chosen.end(), newer);
    return chosen;
}

std::string volumeText(const std::optional<DispensedDose>& dose)
{
    if (!dose)
        return "-";
    // From 1000 ul up the volume is given in millilitres: 1667.07 ul prints as 1.66707 ml.
    const bool millilitres = dose->microlitres >= 1000;
    // Six significant digits, as "%.6g" gives them, without the cost of a
    // formatted print: a long listing prints two per job.
    char text[48] = ">=";
    // For a lower bound the digits go after the ">=" the buffer starts with; otherwise they
    // overwrite it, so ">=" never shows.
    const std::size_t from = dose->lowerBound ? 2 : 0;
    const auto digits = std::to_chars(text + from, text + sizeof text - 3,
                                      millilitres ? dose->microlitres / 1000 : dose->microlitres,
                                      std::chars_format::general, 6);
    std::string volume(text, digits.ptr);
    volume += millilitres ? " ml" : " ul";
    return volume;
}

namespace {

// Cells per row; add() takes the column from the count of cells so far.
constexpr std::size_t COLUMNS = 9;
// Below this many jobs one thread formats the whole table.
constexpr std::size_t ROWS_FOR_TWO_THREADS = 20'000;

// Rows of cells one after another in one text, each cell ended at an offset:
// a hundred thousand rows then cost no allocation per cell.
struct TableCells {
    // A row's cells take about this many bytes: the text is sized once.
    static constexpr std::size_t ROW_BYTES = 112;

    std::string text;
    // The offset just past each cell in text; cell i is text[ends[i-1], ends[i]), starting at 0
    // for the first.
    std::vector<std::size_t> ends;
    std::array<std::size_t, COLUMNS> widths{};

    void add(std::string_view cell)
    {
        // Cells must come in row order, nine to a row, for this column to be right.
        const std::size_t column = ends.size() % COLUMNS;
        widths[column] = std::max(widths[column], cell.size());
        text += cell;
        ends.push_back(text.size());
    }

    void addJobs(std::span<const JobSummary* const> jobs)
    {
        ends.reserve(ends.size() + jobs.size() * COLUMNS);
        text.reserve(text.size() + jobs.size() * ROW_BYTES);
        for (const JobSummary* job : jobs) {
            // A job without a start line shows "?"; the cells follow the headings' order in
            // jobTable.
            add(job->hasStart ? localTime(job->startMs) : "?");
            add(job->start->source);
            add(job->start->user);
            add(job->start->kind);
            add(programText(*job));
            add(outcomeColumn(*job));
            add(volumeText(job->dispensed[0]));
            add(volumeText(job->dispensed[1]));
            add(job->job);
        }
    }

    // The rows' length once padded to the widths; the last column is not.
    std::size_t paddedSize(const std::array<std::size_t, COLUMNS>& columnWidths) const
    {
        // Each row is the first eight cells padded to their widths plus two spaces, then the last
        // cell unpadded and a newline. With every width 3 and last cells of 5 and 7 bytes, two
        // rows take 2*(24+16+1)+12 = 94 bytes.
        const std::size_t rows = ends.size() / COLUMNS;
        std::size_t lastCells = 0;
        for (std::size_t i = COLUMNS - 1; i < ends.size(); i += COLUMNS)
            lastCells += ends[i] - ends[i - 1];
        return rows * (std::accumulate(columnWidths.begin(), columnWidths.end() - 1, std::size_t(0))
                       + 2 * (COLUMNS - 1) + 1)
            + lastCells;
    }

    // Writes the rows padded to the widths from out on; paddedSize() bytes.
    void writePadded(char* out, const std::array<std::size_t, COLUMNS>& columnWidths) const
    {
        // from carries across row ends, since all rows share one text.
        std::size_t from = 0;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const std::size_t column = i % COLUMNS;
            const std::size_t size = ends[i] - from;
            out = std::copy_n(text.data() + from, size, out);
            // Every width must be at least each cell in its column, or width - size + 2 wraps
            // round; a 7-wide column pads "ABC" with 6 spaces.
            if (column + 1 < COLUMNS)
                out = std::fill_n(out, columnWidths[column] - size + 2, ' ');
            else
                *out++ = '\n';
            from = ends[i];
        }
    }
};

} // namespace

namespace {

// Runs work(half, 0) on the first half of a long list here and work(half, 1)
// on the second half on a thread beside it; a short list is one first half.
template <typename Work>
void inTwoHalves(const std::vector<const JobSummary*>& jobs, Work work)
{
    // Splits only at 20,000 jobs or more: 50,001 jobs give 25,000 here and 25,001 on the thread;
    // below that, side 1 never runs.
    const std::size_t half = jobs.size() >= ROWS_FOR_TWO_THREADS ? jobs.size() / 2 : jobs.size();
    // The jthread joins when it leaves scope, so both halves are done, and the references it
    // captured still valid, until the function returns.
    std::jthread other;
    if (half < jobs.size())
        other = std::jthread([&] { work(std::span(jobs).subspan(half), 1); });
    work(std::span(jobs).first(half), 0);
}

} // namespace

std::string jobTable(const std::vector<const JobSummary*>& jobs)
{
    // First the cells of both halves, then, once the widths of all are
    // known, their padded rows.
    std::array<TableCells, 2> halves;
    // The headings go into the first half so they become the top row and count towards the widths.
    for (const char* heading : {"STARTED", "SOURCE", "USER", "KIND", "PROGRAM", "OUTCOME", "A", "B", "JOB"})
        halves[0].add(heading);
    inTwoHalves(jobs, [&](std::span<const JobSummary* const> part, int side) { halves[side].addJobs(part); });
    // Padding both halves to the widest cell in either lines the columns up across the join.
    std::array<std::size_t, COLUMNS> widths{};
    for (std::size_t i = 0; i < COLUMNS; ++i)
        widths[i] = std::max(halves[0].widths[i], halves[1].widths[i]);
    const std::size_t firstSize = halves[0].paddedSize(widths);
    // paddedSize counts exactly the bytes writePadded writes, so the zero fill is all overwritten,
    // each half in its own range from 0 or firstSize.
    std::string text(firstSize + halves[1].paddedSize(widths), '\0');
    // The split depends only on jobs.size(), so side s here writes the cells side s built above.
    inTwoHalves(jobs, [&](std::span<const JobSummary* const>, int side) {
        halves[side].writePadded(text.data() + (side == 0 ? 0 : firstSize), widths);
    });
    return text;
}

void writeJobsJson(std::FILE* out, const std::vector<const JobSummary*>& jobs)
{
    // A job's line takes about this many bytes: each half is sized once, and
    // written as it is.
    constexpr std::size_t LINE_BYTES = 512;
    // Half 0 holds the newer jobs and is written first, keeping jobsBetween's order.
    std::array<std::string, 2> halves;
    inTwoHalves(jobs, [&](std::span<const JobSummary* const> part, int side) {
        halves[side].reserve(part.size() * LINE_BYTES);
        for (const JobSummary* job : part) {
            appendJobJson(halves[side], *job);
            halves[side] += '\n';
        }
    });
    for (const std::string& half : halves)
        std::fwrite(half.data(), 1, half.size(), out);
}

void appendJobJson(std::string& out, const JobSummary& job)
{
    out += "{\"job\":";
    appendJsonString(out, job.job);
    out += ",\"started\":";
    if (job.hasStart)
        appendJsonString(out, isoText(job.startMs));
    else
        out += "null";
    jsonMember(out, "source", job.start->source);
    jsonMember(out, "kind", job.start->kind);
    jsonMember(out, "user", job.start->user);
    jsonMember(out, "host", job.start->host);
    jsonMember(out, "port", job.start->port);
    out += ",\"program\":";
    // A missing path or hash is JSON null; the void cast gives both branches of ?: the same type.
    job.start->programPath ? appendJsonString(out, *job.start->programPath) : void(out += "null");
    out += ",\"programSha256\":";
    job.start->programSha256 ? appendJsonString(out, *job.start->programSha256) : void(out += "null");
    out += ",\"changedSinceLoad\":";
    out += job.start->changedSinceLoad ? "true" : "false";
    jsonMember(out, "outcome", job.outcomeText());
    out += ",\"interrupted\":";
    out += job.interrupted() ? "true" : "false";
    out += ",\"damaged\":";
    out += job.damaged ? "true" : "false";
    out += ",\"last\":";
    appendJsonString(out, isoText(job.lastMs()));
    out += ",\"dispensed\":{";
    for (Channel channel : CHANNELS) {
        // A channel that did not run is null; one that did gives its moving time, its volume in
        // microlitres and whether that volume is a lower bound.
        out += channel == Channel::A ? "\"A\":" : ",\"B\":";
        const auto& dose = job.dispensed[channelIndex(channel)];
        if (!dose) {
            out += "null";
            continue;
        }
        out += "{\"movedMilliseconds\":";
        out += std::to_string(dose->milliseconds);
        out += ",\"volumeUl\":";
        appendJsonNumber(out, dose->microlitres);
        out += ",\"lowerBound\":";
        out += dose->lowerBound ? "true}" : "false}";
    }
    out += "}}";
}

std::string jobTimeline(const JobSummary& job)
{
    std::string text = "Job " + job.job;
    if (job.hasStart) {
        const JobStart& s = *job.start;
        text += ": " + s.kind + " from " + s.source + " " + s.version + " by " + s.user + " on " + s.host + ", port "
            + s.port + "\n";
        text += "Program: " + (s.programPath ? *s.programPath : "(no file)");
        if (s.programSha256)
            text += " (SHA-256 " + *s.programSha256 + ")";
        text += s.changedSinceLoad ? ", fields changed after loading\n" : "\n";
        for (Channel channel : CHANNELS) {
            const PumpChannelSettings& values = s.values[channelIndex(channel)];
            text += std::string("Channel ") + channelName(channel) + ": ";
            // Only a selected value of exactly 1 counts.
            if (values.selected != 1) {
                text += "not selected\n";
                continue;
            }
            std::optional<RunPlan> plan;
            // The plans may be absent for the whole start; when present they are indexed by
            // channel like the values.
            if (s.plans)
                plan = (*s.plans)[channelIndex(channel)];
            text += settingsText(values, plan) + "\n";
        }
        text += localTime(job.startMs, true) + "  start\n";
    } else {
        text += ": its start line is damaged\n";
    }
    for (const JobEvent& event : job.events)
        text += localTime(event.timeMs, true) + "  " + eventText(event) + "\n";
    // *job.outcome is read only when interrupted() is false; otherwise the job ends at its last
    // line's time.
    text += localTime(job.lastMs(), true) + "  " + (job.interrupted() ? "no end line: interrupted" : "end: " + *job.outcome)
        + "\n";
    for (Channel channel : CHANNELS) {
        const auto& dose = job.dispensed[channelIndex(channel)];
        if (!dose)
            continue;
        // Six significant digits of volume and the moving time in seconds: 1500 ms prints as 1.500
        // s.
        text += std::string(channelName(channel)) + ": dispensed " + (dose->lowerBound ? "at least " : "")
            + formatNumber("%.6g", dose->microlitres) + " ul (" + formatNumber("%.3f", double(dose->milliseconds) / 1000)
            + " s moving)\n";
    }
    if (job.damaged)
        text += "Damaged: a line of this job was skipped, or the chain broke next to one (see pump-history verify).\n";
    return text;
}

std::string jobsCsv(const std::deque<JobSummary>& jobs)
{
    // 23 columns; the fields below must keep this order and count, and rows end in CR LF.
    std::string text = "job,started,source,kind,user,host,port,program,programSha256,changedSinceLoad,outcome,"
                       "damaged,channel,syringeVolume,syringeDiameter,flowRate,flowUnit,targetMode,targetValue,"
                       "targetUnit,movedMilliseconds,volumeUl,lowerBound\r\n";
    // Jobs come out in the deque's order, not through jobsBetween; a job with neither channel
    // selected gives no row, one with both gives two.
    for (const JobSummary& job : jobs) {
        for (Channel channel : CHANNELS) {
            const PumpChannelSettings& v = job.start->values[channelIndex(channel)];
            if (v.selected != 1)
                continue;
            const auto& dose = job.dispensed[channelIndex(channel)];
            // A damaged start leaves "started" empty, a missing path or hash leaves an empty cell,
            // and a channel that did not run leaves its dose cells empty.
            const std::vector<std::string> fields{
                job.job, job.hasStart ? isoText(job.startMs) : "", job.start->source, job.start->kind, job.start->user,
                job.start->host, job.start->port, job.start->programPath.value_or(""),
                job.start->programSha256.value_or(""), job.start->changedSinceLoad ? "true" : "false",
                job.outcomeText(), job.damaged ? "true" : "false", channelName(channel), v.syringeVolume,
                v.syringeDiameter, v.flowRate, v.flowUnit, v.targetMode, v.targetValue, v.targetUnit,
                dose ? std::to_string(dose->milliseconds) : "", dose ? shortestNumber(dose->microlitres) : "",
                dose ? (dose->lowerBound ? "true" : "false") : ""};
            for (std::size_t i = 0; i < fields.size(); ++i) {
                text += csvField(fields[i]);
                text += i + 1 < fields.size() ? "," : "\r\n";
            }
        }
    }
    return text;
}
