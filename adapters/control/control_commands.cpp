/*
 * Turns one parsed request's name and JSON arguments into a call on the session, and its outcome
 * into a Result for the reply. execute matches the name in turn: get_state, set, load and save
 * have their own methods, run_sequence takes one path, and six argument-free button commands go
 * through a table of member-function pointers. Each command checks its arguments first and answers
 * a usage error without touching the session. Only get_state returns data; every other success
 * carries null data through outcomeOf.
 */
#include "control_commands.h"

#include <algorithm>

#include "channel_fields.h"
#include "session.h"

using Json = ControlCommands::Json;
using Result = ControlCommands::Result;

namespace {

Result success(Json data = nullptr) { return {std::nullopt, std::move(data)}; }
// The error text becomes the reply's error field; data stays null so a refusal never carries a
// payload.
Result failure(std::string error) { return {std::move(error), nullptr}; }
Result usage(const char* text) { return failure(std::string("usage: ") + text); }

Result outcomeOf(const CommandResult& result)
{
    // A session refusal goes back in its client-facing wording; success carries no data.
    return result.ok() ? success() : failure(result.refusalForClient());
}

// Whether every argument is a string and their count is within the bounds.
bool stringArgs(const Json& args, std::size_t least, std::size_t most)
{
    // Example: ["A", "rate", "5"] with bounds 3 and 3 passes, while ["A", "rate", 5] fails on the
    // number; an empty array passes when least is 0, since all_of over nothing is true.
    return args.size() >= least && args.size() <= most
        && std::ranges::all_of(args, [](const Json& arg) { return arg.is_string(); });
}

std::string quoted(const std::string& text) { return '"' + text + '"'; }

const char* jobName(Session::Job job)
{
    switch (job) {
    case Session::Job::Run: return "run";
    case Session::Job::Home: return "home";
    case Session::Job::Sequence: return "sequence";
    case Session::Job::None: break;
    }
    // Job::None and any value outside the named cases both end here as "none".
    return "none";
}

} // namespace

Json sequenceState(const Session& session)
{
    const SequenceProgress* sequence = session.sequence();
    // Null, not an empty object, so get_state's "sequence" key is present even when no sequence
    // runs.
    if (!sequence)
        return nullptr;
    Json state = Json::object();
    state["path"] = sequence->path;
    state["step"] = sequence->step().number;
    state["state"] = sequence->stateText();
    const auto text = sequence->operatorText();
    // The operator key is always present, null when the step gives no text.
    state["operator"] = text ? Json(*text) : Json(nullptr);
    return state;
}

Json shownValues(const Session& session, Channel channel)
{
    Json values = Json::object();
    // One key per entry of CHANNEL_FIELDS, in that table's order, since the ordered JSON type
    // keeps insertion order; each value is the shown channel's value at that field's index.
    for (std::size_t field = 0; field < CHANNEL_FIELDS.size(); ++field)
        values[std::string(CHANNEL_FIELDS[field].name)] = session.shown(channel).value(field);
    return values;
}

ControlCommands::ControlCommands(Session& session, std::function<std::string()> portName)
    : session_(session), portName_(std::move(portName))
{
}

Result ControlCommands::execute(const std::string& name, const Json& args)
{
    if (name == "get_state")
        return getState(args);
    if (name == "set")
        return set(args);
    if (name == "load")
        return load(args);
    if (name == "save")
        return save(args);
    if (name == "run_sequence") {
        if (!stringArgs(args, 1, 1))
            return usage("run_sequence PATH");
        return outcomeOf(session_.runSequence(args[0].get<std::string>()));
    }
    // Each name maps to a Session member taking no arguments; a new button command needs only an
    // entry here.
    const std::pair<const char*, CommandResult (Session::*)()> buttons[] = {
        {"run", &Session::run},     {"home", &Session::home},   {"stop", &Session::stop},
        {"dismiss", &Session::dismiss}, {"pause", &Session::pause}, {"resume", &Session::resume},
    };
    for (const auto& [button, command] : buttons) {
        if (name != button)
            continue;
        // Example: ["run", "now"] answers "usage: run" and the session is not called.
        if (!args.empty())
            return usage(button);
        return outcomeOf((session_.*command)());
    }
    // Names match case-sensitively; anything unmatched is refused with the name echoed.
    return failure("unknown command: " + name);
}

Result ControlCommands::getState(const Json& args) const
{
    if (!args.empty())
        return usage("get_state");
    Json fields = Json::object(), status = Json::object(), remaining = Json::object();
    // Each of fields, status and remaining ends up keyed by both channel letters.
    for (Channel channel : {Channel::A, Channel::B}) {
        const std::string letter(channelLetter(channel));
        fields[letter] = shownValues(session_, channel);
        status[letter] = session_.shown(channel).status;
        remaining[letter] = session_.shown(channel).timeRemaining;
    }
    const auto& message = session_.openMessage();
    Json state = Json::object();
    state["fields"] = fields;
    state["status"] = status;
    state["remaining"] = remaining;
    state["job"] = jobName(session_.job());
    state["message"] = message ? Json(*message) : Json(nullptr);
    // Without a port callback the port is an empty string, not null.
    state["port"] = portName_ ? portName_() : std::string();
    state["program_path"] = session_.programFile().currentProgramPath();
    state["sequence"] = sequenceState(session_);
    return success(state);
}

// The text goes where the operator's hand would put it: typed into an edit,
// picked in a list, a click on the check box; the change reaction follows.
Result ControlCommands::set(const Json& args)
{
    if (!stringArgs(args, 3, 3))
        return usage("set CHANNEL FIELD TEXT, each a string");
    const std::string channelName = args[0].get<std::string>();
    const auto channel = channelNamed(channelName);
    // The given name is quoted back, e.g. "C" gives: no channel "C": A or B.
    if (!channel)
        return failure("no channel " + quoted(channelName) + ": A or B");
    const std::string fieldName = args[1].get<std::string>();
    const ChannelField* field = fieldNamed(fieldName);
    if (!field)
        return failure("no field " + quoted(fieldName)
                       + ": syringe size, diameter, flow rate, flow unit, target mode, target value,"
                         " target unit or selection");
    // The third argument goes to the session as text; parsing it is left to Session::set.
    return outcomeOf(session_.set(*channel, *field, args[2].get<std::string>()));
}

Result ControlCommands::load(const Json& args)
{
    // Only the exact string "discard" in second place counts; ["p.json", "keep"] answers usage,
    // ["p.json"] loads without discarding.
    const bool discard = args.size() == 2 && args[1] == "discard";
    if (!stringArgs(args, 1, 2) || (args.size() == 2 && !discard))
        return usage("load PATH [discard]");
    return outcomeOf(session_.load(args[0].get<std::string>(), discard));
}

// With a path, SAVE AS to it; without, SAVE to the current program file.
Result ControlCommands::save(const Json& args)
{
    if (!stringArgs(args, 0, 1))
        return usage("save [PATH]");
    // No argument passes nullopt, meaning SAVE; one path passes it for SAVE AS.
    return outcomeOf(session_.save(args.empty() ? std::nullopt : std::optional(args[0].get<std::string>())));
}
