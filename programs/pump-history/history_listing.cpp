/*
 * Turns the job summaries from the history reader into what pump-history prints: an aligned text
 * table, one JSON object a line, CSV rows, and one job's timeline. jobsBetween picks the jobs in a
 * time range, puts them newest first, and places each sequence's steps right after it. The writers
 * make the text for blocks of jobs side by side through inParts and write the blocks in job order,
 * so the output order does not depend on the threads. The table cannot pad any column until every
 * row is known, so its rows wait in TableRows until all blocks are done.
 */
#include "history_listing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <future>
#include <thread>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "iso_time.h"
#include "job_words.h"

namespace {

using Json = nlohmann::ordered_json;

// Every per-channel output walks A, then B, in this order.
constexpr std::array<Channel, 2> CHANNELS{Channel::A, Channel::B};

const char* channelName(Channel channel)
{
    return channel == Channel::A ? "A" : "B";
}

std::string isoText(std::int64_t ms)
{
    return isoUtcTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
}

// Quotes a field only when it holds a comma, a quote, CR or LF, and doubles each inner quote: a"b
// becomes "a""b". Other fields go in bare.
void addCsvField(std::string& text, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        text += field;
        return;
    }
    text += '"';
    for (char c : field) {
        if (c == '"')
            text += '"';
        text += c;
    }
    text += '"';
}

// Makes jobs [0, count) into parts, `make(from, to)` for jobs [from, to), on
// threads side by side, and hands the parts to `take` in order: a job's text
// depends on that job alone.
template <typename Part>
void inParts(std::size_t count, const std::function<Part(std::size_t, std::size_t)>& make,
             const std::function<void(Part&&)>& take)
{
    // The number of jobs in one part: 5000 jobs make the parts [0,2048), [2048,4096) and
    // [4096,5000).
    constexpr std::size_t JOBS_A_PART = 2048;
    // hardware_concurrency may report 0, which the clamp raises to 2.
    const std::size_t atOnce = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    std::deque<std::future<Part>> parts;
    // Waits for the oldest part and hands it on, so `take` gets the parts in job order whatever
    // order the threads finish in.
    const auto takeOldest = [&] {
        take(parts.front().get());
        parts.pop_front();
    };
    for (std::size_t from = 0; from < count; from += JOBS_A_PART) {
        // No more than atOnce parts wait at a time, which bounds the text held in memory before it
        // is taken.
        if (parts.size() == atOnce)
            takeOldest();
        const std::size_t to = std::min(count, from + JOBS_A_PART);
        // Up to 2048 jobs make one deferred part that runs on this thread when it is taken; with
        // more, every part gets a thread of its own.
        parts.push_back(std::async(count > JOBS_A_PART ? std::launch::async : std::launch::deferred, make, from, to));
    }
    while (!parts.empty())
        takeOldest();
}

// Writes the texts of jobs [0, count) in order; `part(from, to)` is the text
// of jobs [from, to).
void writeInParts(std::FILE* out, std::size_t count, const std::function<std::string(std::size_t, std::size_t)>& part)
{
    // Each part is written as soon as it is taken, so a long listing starts to appear before its
    // last part is made.
    inParts<std::string>(count, part, [&](std::string&& text) { std::fwrite(text.data(), 1, text.size(), out); });
}

// An absent text becomes JSON null rather than a missing member.
Json nullable(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

std::string settingsText(const PumpChannelSettings& s, const std::optional<RunPlan>& plan)
{
    // The channel's values are joined with fixed separators; a plan adds its timer count,
    // prescaler and duration after a semicolon.
    std::string text = s.syringeVolume + " syringe, " + s.syringeDiameter + " mm, " + s.flowRate + " " + s.flowUnit
        + ", " + s.targetMode + " " + s.targetValue + " " + s.targetUnit;
    if (plan)
        text += "; count " + plainNumber(plan->timerCount) + " at prescaler " + std::to_string(plan->prescaler) + ", "
            + std::to_string(plan->durationSeconds) + " s";
    return text;
}

// The kind, or for a dose step's run its step, indented under its sequence.
std::string kindWords(const JobSummary& job)
{
    const auto& place = job.start->inSequence;
    if (!place)
        return job.start->kind;
    // A step whose sequence is among the jobs gets two leading blanks, because jobsBetween lists
    // it under that sequence.
    return (job.sequence ? "  step " : "step ") + place->step;
}

// A run's or a homing's program, values and plans; a dose step's sequence.
std::string runHeader(const JobStart& s)
{
    std::string text;
    if (s.inSequence)
        text += "Step " + s.inSequence->step + " of sequence " + s.inSequence->sequence + "\n";
    // A job run without a loaded file shows "(no file)".
    text += "Program: " + (s.programPath ? *s.programPath : "(no file)");
    if (s.programSha256)
        text += " (SHA-256 " + *s.programSha256 + ")";
    text += s.changedSinceLoad ? ", fields changed after loading\n" : "\n";
    for (Channel channel : CHANNELS) {
        const PumpChannelSettings& values = s.values[channelIndex(channel)];
        text += std::string("Channel ") + channelName(channel) + ": ";
        // Only selected == 1 counts as selected; a channel that is not selected shows no values
        // and no plan.
        if (values.selected != 1) {
            text += "not selected\n";
            continue;
        }
        std::optional<RunPlan> plan;
        // The plans are optional as a whole; when they are present, each selected channel's plan
        // is shown after its values.
        if (s.plans)
            plan = (*s.plans)[channelIndex(channel)];
        text += settingsText(values, plan) + "\n";
    }
    return text;
}

// A sequence's file, its name and its steps.
std::string sequenceHeader(const JobStart& s)
{
    // A sequence keeps its file in programPath; "?" stands for a missing one.
    std::string text = "Sequence: " + s.programPath.value_or("?");
    if (s.programSha256)
        text += " (SHA-256 " + *s.programSha256 + ")";
    // A count of 1 reads "1 step"; any other count reads "N steps".
    return text + "\nName: " + (s.sequenceName.empty() ? std::string("(none)") : s.sequenceName) + ", "
        + std::to_string(s.sequenceSteps) + (s.sequenceSteps == 1 ? " step\n" : " steps\n");
}

// The job as `list --json` shows it, after `text`.
void addJobJson(Json& line, const JobSummary& job, std::int64_t nowMs, std::string& text)
{
    const JobStart& s = *job.start;
    const JobWords words = jobWords(jobFacts(job), nowMs);
    // writeJobsJson reuses `line` from job to job. Setting every member again keeps each member in
    // its place in the ordered object, so all lines list their members in one order.
    line["job"] = job.job;
    line["started"] = job.hasStart ? Json(isoText(job.startMs)) : Json(nullptr);
    line["source"] = s.source;
    line["kind"] = s.kind;
    line["user"] = s.user;
    line["host"] = s.host;
    line["port"] = s.port;
    line["program"] = nullable(s.programPath);
    line["programSha256"] = nullable(s.programSha256);
    line["changedSinceLoad"] = s.changedSinceLoad;
    line["outcome"] = words.outcome;
    line["damaged"] = job.damaged;
    line["last"] = isoText(job.lastMs());
    Json& dispensed = line["dispensed"];
    for (Channel channel : CHANNELS) {
        const auto& dose = job.dispensed[channelIndex(channel)];
        Json& shown = dispensed[channelName(channel)];
        // A channel with nothing dispensed is null. A later job with a dose turns that null back
        // into an object, because assigning a member to a null value turns it into an object.
        if (!dose) {
            shown = nullptr;
            continue;
        }
        const ChannelWords& said = words.channels[channelIndex(channel)];
        shown["movedMilliseconds"] = dose->milliseconds;
        shown["volumeUl"] = dose->microlitres;
        shown["lowerBound"] = dose->lowerBound;
        shown["volume"] = said.volume;
        shown["moved"] = said.moved;
    }
    // A sequence and its steps say so; other jobs keep the members they always had.
    if (!s.isSequence() && !s.inSequence) {
        text += jsonText(line);
        return;
    }
    // A copy, so that name, steps, sequence and step are never left in the reused line for later
    // plain jobs.
    Json more = line;
    if (s.isSequence()) {
        more["name"] = s.sequenceName;
        more["steps"] = s.sequenceSteps;
    } else {
        more["sequence"] = s.inSequence->sequence;
        more["step"] = s.inSequence->step;
    }
    text += jsonText(more);
}

// The rows of the job, one for each channel it ran, after `text`.
void addJobCsv(const JobSummary& job, std::int64_t nowMs, std::string& text)
{
    // A job with no selected channel gives no rows.
    const JobWords words = jobWords(jobFacts(job), nowMs);
    const JobStart& s = *job.start;
    const std::string started = job.hasStart ? isoText(job.startMs) : "";
    const auto& place = s.inSequence;
    for (Channel channel : CHANNELS) {
        const PumpChannelSettings& v = s.values[channelIndex(channel)];
        if (v.selected != 1)
            continue;
        const auto& dose = job.dispensed[channelIndex(channel)];
        const ChannelWords& said = words.channels[channelIndex(channel)];
        const std::string milliseconds = dose ? std::to_string(dose->milliseconds) : "";
        const std::string microlitres = dose ? Json(dose->microlitres).dump() : "";
        // The 27 values in the order of writeJobsCsv's header; empty text stands for a missing
        // start, file, hash, dose or sequence place. The views point into strings that outlive the
        // row.
        const std::array<std::string_view, 27> fields{
            job.job, started, s.source, s.kind, s.user, s.host, s.port,
            s.programPath ? std::string_view(*s.programPath) : "", s.programSha256 ? std::string_view(*s.programSha256) : "",
            s.changedSinceLoad ? "true" : "false", words.outcome, job.damaged ? "true" : "false", channelName(channel),
            v.syringeVolume, v.syringeDiameter, v.flowRate, v.flowUnit, v.targetMode, v.targetValue, v.targetUnit,
            said.volume, said.moved, milliseconds, microlitres, dose ? (dose->lowerBound ? "true" : "false") : "",
            place ? std::string_view(place->sequence) : "", place ? std::string_view(place->step) : ""};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            addCsvField(text, fields[i]);
            // Rows end with CR LF, as RFC 4180 CSV has them.
            text += i + 1 < fields.size() ? "," : "\r\n";
        }
    }
}

// The number of cells in each row, both in tableRow and in writeJobTable's header row.
constexpr std::size_t COLUMNS = 9;
constexpr char CELL_END = '\x1f';  // between a row's cells while they wait for the widths

// Rows of the table, their cells one after another in one text, each ended
// by CELL_END, until the widths of all rows are known.
struct TableRows {
    std::string cells;
    // The longest cell of each column within this part only, counted in bytes.
    std::array<std::size_t, COLUMNS> widths{};

    void add(const std::array<std::string, COLUMNS>& row)
    {
        for (std::size_t i = 0; i < COLUMNS; ++i) {
            widths[i] = std::max(widths[i], row[i].size());
            cells += row[i];
            cells += CELL_END;
        }
    }
    // Each row on a line of its own after `text`, each cell but the last
    // padded to its column's width and two blanks.
    void addLines(const std::array<std::size_t, COLUMNS>& columnWidths, std::string& text) const
    {
        std::size_t from = 0;
        // The cell count modulo COLUMNS gives the column: cells 0 to 8 are the first row, cells 9
        // to 17 the second.
        for (std::size_t cell = 0; from < cells.size(); ++cell) {
            const std::size_t column = cell % COLUMNS;
            const std::size_t end = cells.find(CELL_END, from);
            text.append(cells, from, end - from);
            if (column + 1 < COLUMNS)
                text.append(columnWidths[column] - (end - from) + 2, ' ');
            else
                text += '\n';
            from = end + 1;
        }
    }
};

std::array<std::string, COLUMNS> tableRow(const JobSummary& job, std::int64_t nowMs)
{
    const JobWords words = jobWords(jobFacts(job), nowMs);
    const auto volume = [&](Channel c) {
        const std::string& text = words.channels[channelIndex(c)].volume;
        // A channel without volume text shows "-".
        return text.empty() ? std::string("-") : text;
    };
    // A job whose start line is missing shows "?" as its start.
    return {job.hasStart ? localTime(job.startMs) : "?", job.start->source, job.start->user, kindWords(job),
            programWords(job), words.outcome, volume(Channel::A), volume(Channel::B), job.job};
}

} // namespace

std::string localTime(std::int64_t ms, bool withMilliseconds)
{
    // Rounds down for times before 1970 as well: -1 ms gives second -1 and, below, millisecond
    // 999, where plain division would give second 0 and millisecond -1.
    const std::time_t seconds = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    // The reentrant localtime_r, because tableRow calls this on several threads at once.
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
    // A job without its start line is placed by the time of its last line.
    const auto startOf = [](const JobSummary& job) { return job.hasStart ? job.startMs : job.lastMs(); };
    // Newest first; jobs that started together keep the order of their lines.
    const auto newestFirst = [&](std::vector<const JobSummary*>& list) {
        std::stable_sort(list.begin(), list.end(),
                         [&](const JobSummary* a, const JobSummary* b) { return startOf(*a) > startOf(*b); });
    };
    std::vector<const JobSummary*> chosen;
    // A sequence's steps go with it, whenever they started.
    std::unordered_map<const JobSummary*, std::vector<const JobSummary*>> stepsOf;
    // Steps are not tested against the range. Each step is filed under its sequence, found by its
    // index in jobs, and steps whose sequence is not chosen are left out.
    for (const JobSummary& job : jobs) {
        if (job.sequence)
            stepsOf[&jobs[*job.sequence]].push_back(&job);
        else if ((!sinceMs || startOf(job) >= *sinceMs) && (!untilMs || startOf(job) < *untilMs))
            chosen.push_back(&job);
    }
    newestFirst(chosen);
    // Without steps, the sorted list is already the answer.
    if (stepsOf.empty())
        return chosen;
    std::vector<const JobSummary*> listed;
    for (const JobSummary* job : chosen) {
        listed.push_back(job);
        if (const auto steps = stepsOf.find(job); steps != stepsOf.end()) {
            // A sequence's steps follow it, newest first among themselves.
            newestFirst(steps->second);
            listed.insert(listed.end(), steps->second.begin(), steps->second.end());
        }
    }
    return listed;
}

void writeJobTable(std::FILE* out, const std::vector<const JobSummary*>& jobs, std::int64_t nowMs)
{
    // The header row is the first part, so its widths count as well.
    std::vector<TableRows> parts(1);
    parts.front().add({"STARTED", "SOURCE", "USER", "KIND", "PROGRAM", "OUTCOME", "A", "B", "JOB"});
    inParts<TableRows>(
        jobs.size(),
        [&](std::size_t from, std::size_t to) {
            TableRows rows;
            for (std::size_t i = from; i < to; ++i)
                rows.add(tableRow(*jobs[i], nowMs));
            return rows;
        },
        [&](TableRows&& rows) { parts.push_back(std::move(rows)); });
    // The widths over all parts are known only once every part is made, which is why the rows wait
    // in TableRows.
    std::array<std::size_t, COLUMNS> widths{};
    for (const TableRows& part : parts)
        for (std::size_t i = 0; i < COLUMNS; ++i)
            widths[i] = std::max(widths[i], part.widths[i]);
    std::string text;
    for (const TableRows& part : parts) {
        text.clear();
        part.addLines(widths, text);
        // Each part is written as a text of its own, reusing one buffer.
        std::fwrite(text.data(), 1, text.size(), out);
    }
}

void writeJobsJson(std::FILE* out, const std::vector<const JobSummary*>& jobs, std::int64_t nowMs)
{
    writeInParts(out, jobs.size(), [&](std::size_t from, std::size_t to) {
        std::string text;
        // One object, its members set anew for each job: their places stay.
        Json line;
        for (std::size_t i = from; i < to; ++i) {
            addJobJson(line, *jobs[i], nowMs, text);
            text += '\n';
        }
        return text;
    });
}

std::string jobTimeline(const JobSummary& job, std::int64_t nowMs)
{
    std::string text = "Job " + job.job;
    if (!job.hasStart)
        text += ": its start line is missing\n";
    else
        text += "\n" + (job.start->isSequence() ? sequenceHeader(*job.start) : runHeader(*job.start));
    // Each entry goes on its own line with its local time to the millisecond.
    for (const TimelineEntry& entry : timeline(job))
        text += localTime(entry.timeMs, true) + "  " + entry.text + "\n";
    const JobWords words = jobWords(jobFacts(job), nowMs);
    text += "Outcome: " + words.outcome + "\n";
    for (Channel channel : CHANNELS) {
        const ChannelWords& said = words.channels[channelIndex(channel)];
        // A channel with no volume text is left out.
        if (!said.volume.empty())
            text += std::string(channelName(channel)) + ": " + said.volume + " in " + said.moved + "\n";
    }
    if (job.damaged)
        text += "Damaged: a line of this job was skipped, or the chain broke next to one (see pump-history verify).\n";
    return text;
}

std::string jobsCsv(const std::deque<JobSummary>& jobs, std::int64_t nowMs)
{
    char* printed = nullptr;
    std::size_t size = 0;
    // open_memstream (POSIX) collects the CSV in a growing buffer. printed and size hold the final
    // text only after fclose, and the buffer must then be freed here.
    std::FILE* out = open_memstream(&printed, &size);
    writeJobsCsv(out, jobs, nowMs);
    std::fclose(out);
    std::string text(printed, size);
    std::free(printed);
    return text;
}

void writeJobsCsv(std::FILE* out, const std::deque<JobSummary>& jobs, std::int64_t nowMs)
{
    const std::string header = "job,started,source,kind,user,host,port,program,programSha256,changedSinceLoad,"
                                "outcome,damaged,channel,syringeVolume,syringeDiameter,flowRate,flowUnit,targetMode,"
                                "targetValue,targetUnit,volume,moved,movedMilliseconds,volumeUl,lowerBound,sequence,"
                                "step\r\n";
    std::fwrite(header.data(), 1, header.size(), out);
    // Takes the jobs in the deque's order, without jobsBetween's range or step grouping.
    writeInParts(out, jobs.size(), [&](std::size_t from, std::size_t to) {
        std::string text;
        for (std::size_t i = from; i < to; ++i)
            addJobCsv(jobs[i], nowMs, text);
        return text;
    });
}
