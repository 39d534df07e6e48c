/*
 * Wires a Session to an in-memory program store, a simulated pump reached through a job thread,
 * and a loop the test steps by hand. Every event the session sends is kept as one line of text, so
 * tests can check which events came and in what order. Members are built in declaration order: the
 * port exists before the job thread given it, and loop, link and store exist before the session
 * given them. The log is subscribed once every member exists and unsubscribed before any member is
 * destroyed.
 */
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "channel_fields.h"
#include "job_outcome.h"
#include "job_thread.h"
#include "manual_loop.h"
#include "program_file_store.h"
#include "session.h"
#include "simulated_pump_port.h"

// Program files in memory.
class MemoryStore : public ProgramFileStore {
public:
    ReadResult readFile(const std::string& path) override
    {
        // A path never written gives no contents and an error text, as a missing file does; a
        // written one gives its bytes and an empty error.
        const auto found = files.find(path);
        if (found == files.end())
            return {std::nullopt, "No such file or directory"};
        return {found->second, {}};
    }
    WriteError writeFile(const std::string& path, const std::string& bytes) override
    {
        // Each write replaces whatever the path held, and this store never reports a failure.
        files[path] = bytes;
        return std::nullopt;
    }
    // Tests fill this map directly to stage a file before a LOAD; keys are the paths exactly as
    // passed.
    std::map<std::string, std::string> files;
};

// Every event of a session as a line of text: "status A Moving Forward",
// "message Program Completed (waits)", "job_ended completed", "ready",
// "fields A", "remaining A 00 : 00 : 02", "moving A", "stopped A", ...
class EventLog : public SessionListener {
public:
    void sessionEvent(const SessionEvent& event) override
    {
        // Each line starts with a word for the event's kind; the last else takes every variant not
        // named above and logs it as "enabled".
        lines.push_back(std::visit(
            [](const auto& e) -> std::string {
                using Event = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<Event, StatusEvent>)
                    return "status " + letter(e.channel) + " " + e.text;
                else if constexpr (std::is_same_v<Event, RemainingEvent>)
                    return "remaining " + letter(e.channel) + " " + e.text;
                else if constexpr (std::is_same_v<Event, MovingEvent>)
                    return "moving " + letter(e.channel);
                else if constexpr (std::is_same_v<Event, StoppedEvent>)
                    return "stopped " + letter(e.channel);
                else if constexpr (std::is_same_v<Event, MessageEvent>)
                    return "message " + e.text + (e.waits ? " (waits)" : "");
                else if constexpr (std::is_same_v<Event, MessageDismissedEvent>)
                    return "dismissed";
                else if constexpr (std::is_same_v<Event, JobStartedEvent>)
                    return std::string("job_started ") + (e.kind == JobKind::Run ? "run" : "home");
                else if constexpr (std::is_same_v<Event, JobEndedEvent>)
                    return std::string("job_ended ") + jobOutcomeName(e.result.outcome);
                else if constexpr (std::is_same_v<Event, ReadyEvent>)
                    return "ready";
                else if constexpr (std::is_same_v<Event, FieldsEvent>)
                    return "fields " + letter(e.channel);
                else if constexpr (std::is_same_v<Event, SequenceStartedEvent>)
                    return "sequence_started " + e.path;
                else if constexpr (std::is_same_v<Event, SequenceStepEvent>)
                    return "sequence " + e.step + " " + e.state;
                else if constexpr (std::is_same_v<Event, SequenceClockEvent>)
                    return "sequence clock " + std::to_string(e.waitLeft);
                else if constexpr (std::is_same_v<Event, SequenceEndedEvent>)
                    return "sequence_ended " + e.outcome;
                else
                    return "enabled";
            },
            event));
    }
    bool has(const std::string& line) const { return std::ranges::find(lines, line) != lines.end(); }
    std::ptrdiff_t indexOf(const std::string& line) const
    {
        // Gives the first match, or lines.size() when there is none; e.g. with three lines logged,
        // a missing line returns 3, so it compares as later than any line present.
        return std::ranges::find(lines, line) - lines.begin();
    }

    std::vector<std::string> lines;

private:
    static std::string letter(Channel channel) { return std::string(channelLetter(channel)); }
};

// A session on a test's own thread, its jobs on a simulated pump in virtual time.
struct SessionRig {
    explicit SessionRig(PumpControllerOptions options = {}) : port(options) { session.subscribe(log); }
    // The log is declared after the session and so is destroyed before it; unsubscribing here
    // keeps the session from holding a listener that is already gone.
    ~SessionRig() { session.unsubscribe(log); }

    CommandResult set(Channel channel, std::size_t field, const std::string& text)
    {
        // field indexes CHANNEL_FIELDS and must be one of its positions; the result comes back so
        // a test can check a refusal.
        return session.set(channel, CHANNEL_FIELDS[field], text);
    }
    // Channel A alone, 2 minutes at 1 ml/hr in a 4.61 mm syringe.
    void programA()
    {
        set(Channel::B, SELECTION_FIELD, "0");
        set(Channel::A, DIAMETER_FIELD, "4.61");
        set(Channel::A, FLOW_RATE_FIELD, "1");
        set(Channel::A, FLOW_UNIT_FIELD, "ml/hr");
        set(Channel::A, TARGET_VALUE_FIELD, "2");
    }
    // The predicate searches the whole log each time, so an event logged before the call already
    // satisfies it; the result is whatever runUntil returns.
    bool waitFor(const std::string& event) { return loop.runUntil([&] { return log.has(event); }); }

    SimulatedPumpPort port;
    JobThread link{port};
    ManualLoop loop;
    MemoryStore store;
    Session session{loop, link, store};
    EventLog log;
};
