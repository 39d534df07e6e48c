/*
 * Checks a parsed history line against fixed tables of member rules. recordRules picks the table
 * for a line's type and form, and ruleBreach walks the object and its nested objects, returning
 * words for the first rule broken, or nothing. Each rule names a key and a kind, whether null is
 * allowed, a range for numbers, a check for text or a nested table for an object. The tables list
 * members in the order history_record writes them, which lets most members be matched with one
 * comparison.
 */
#include "record_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "channel_fields.h"
#include "history_record.h"
#include "iso_time.h"

namespace {

using simdjson::dom::element_type;

bool anyText(std::string_view)
{
    return true;
}

bool notEmpty(std::string_view text)
{
    return !text.empty();
}

bool isTime(std::string_view text)
{
    return parseIsoUtcTime(text).has_value();
}

bool isSha256(std::string_view text)
{
    // Only lowercase hex passes: 'F' - 'a' wraps to a large unsigned value, so 'F' fails like any
    // other non-digit.
    if (text.size() != 64)
        return false;
    // Without a branch per character: every line has one.
    bool hex = true;
    for (const char c : text)
        hex &= static_cast<unsigned char>(c - '0') <= 9 || static_cast<unsigned char>(c - 'a') <= 5;
    return hex;
}

template <std::size_t N>
struct OneOf {
    std::array<std::string_view, N> words;
    bool operator()(std::string_view text) const { return std::find(words.begin(), words.end(), text) != words.end(); }
};

bool isChannel(std::string_view text)
{
    return OneOf<2>{{"A", "B"}}(text);
}
bool isClock(std::string_view text)
{
    return OneOf<2>{{"started", "running"}}(text);
}
bool isSource(std::string_view text)
{
    return OneOf<2>{{"console", "pump-run"}}(text);
}
bool isKind(std::string_view text)
{
    return OneOf<2>{{"run", "home"}}(text);
}
bool isSequenceKind(std::string_view text)
{
    return text == "sequence";
}
// A step's state as a "sequence" line stores it; an operator step's text
// comes only with its wait.
bool isStepState(std::string_view text)
{
    const auto state = stepStateOf(text);
    return state && *state != StepState::WaitingForOperator;
}
bool isOperatorState(std::string_view text)
{
    return stepStateOf(text) == StepState::WaitingForOperator;
}

// With no check given, any string passes, an empty one included.
constexpr MemberRule text(std::string_view key, bool (*check)(std::string_view) = anyText)
{
    return {.key = key, .kind = ValueKind::Text, .text = check};
}

constexpr MemberRule whole(std::string_view key, double min, double max)
{
    return {.key = key, .kind = ValueKind::Whole, .min = min, .max = max};
}

constexpr MemberRule object(std::string_view key, std::span<const MemberRule> members, bool nullable = false)
{
    return {.key = key, .kind = ValueKind::Object, .nullable = nullable, .members = members};
}

constexpr MemberRule nullableText(std::string_view key, bool (*check)(std::string_view) = anyText)
{
    return {.key = key, .kind = ValueKind::Text, .nullable = true, .text = check};
}

// The rows of one table, then those of another.
template <std::size_t N, std::size_t M>
constexpr std::array<MemberRule, N + M> joined(const MemberRule (&first)[N], const MemberRule (&then)[M])
{
    // Order is kept, so a rule appended last, such as PREV, still matches the line's last member.
    std::array<MemberRule, N + M> rules{};
    std::copy(std::begin(first), std::end(first), rules.begin());
    std::copy(std::begin(then), std::end(then), rules.begin() + N);
    return rules;
}

constexpr MemberRule JOB = text("job", notEmpty);
constexpr MemberRule TIME = text("time", isTime);
// A prev that is not 64 lowercase hex digits never matches a line's hash: the
// chain reports it.
constexpr MemberRule PREV = text("prev");
constexpr MemberRule type(bool (*check)(std::string_view))
{
    return text("type", check);
}

// A channel's values, by the one table of the channel's fields.
constexpr std::array<MemberRule, CHANNEL_FIELDS.size()> CHANNEL_VALUES = [] {
    std::array<MemberRule, CHANNEL_FIELDS.size()> rules{};
    // Each text field takes any string, and each other field (the selection) must be 0 or 1, as
    // valuesJson writes it.
    for (std::size_t i = 0; i < CHANNEL_FIELDS.size(); ++i)
        rules[i] = CHANNEL_FIELDS[i].text ? text(CHANNEL_FIELDS[i].key) : whole(CHANNEL_FIELDS[i].key, 0, 1);
    return rules;
}();
constexpr MemberRule VALUES[] = {object("A", CHANNEL_VALUES), object("B", CHANNEL_VALUES)};

// timerCount is a Number, so any JSON number type within range passes, while prescaler and
// durationSeconds must be whole.
constexpr MemberRule CHANNEL_PLAN[] = {
    // Not finite (a channel whose fields are empty) is written as null.
    {.key = "stepValue", .kind = ValueKind::Number, .nullable = true, .min = -HUGE_VAL, .max = HUGE_VAL},
    {.key = "timerCount", .kind = ValueKind::Number, .min = 0, .max = 65535},
    whole("prescaler", 0, 1024),
    whole("durationSeconds", 0, 4294967295.0),
};
constexpr MemberRule PLANS[] = {object("A", CHANNEL_PLAN), object("B", CHANNEL_PLAN)};

// movedMilliseconds needs only to be non-negative, since every int64 lies within the double form
// of the maximum; volumeUl takes any finite non-negative number.
constexpr MemberRule DOSE[] = {
    whole("movedMilliseconds", 0, double(std::numeric_limits<std::int64_t>::max())),
    {.key = "volumeUl", .kind = ValueKind::Number, .min = 0, .max = HUGE_VAL},
    {.key = "lowerBound", .kind = ValueKind::Flag},
};
// A channel with no dose is null, as doseJson writes it.
constexpr MemberRule DISPENSED[] = {object("A", DOSE, true), object("B", DOSE, true)};

bool isStart(std::string_view text) { return text == "start"; }
bool isStatus(std::string_view text) { return text == "status"; }
bool isMessage(std::string_view text) { return text == "message"; }
bool isEnd(std::string_view text) { return text == "end"; }
bool isSequence(std::string_view text) { return text == "sequence"; }

constexpr MemberRule RUN_START[] = {
    JOB, type(isStart), TIME,
    text("source", isSource), text("kind", isKind), text("version"), text("user"), text("host"), text("port"),
    nullableText("program"), nullableText("programSha256", isSha256),
    {.key = "changedSinceLoad", .kind = ValueKind::Flag},
    object("values", VALUES), object("plans", PLANS, true),
};
// A run's start table with prev as its last member, where recordText leaves room for it.
constexpr auto START = joined(RUN_START, {PREV});
// A dose step's run: its sequence's job id and its step's number.
constexpr auto STEP_START = joined(RUN_START, {text("sequence", notEmpty), text("step", notEmpty), PREV});
// Each channel's flow unit, null for a channel no dose step uses.
constexpr MemberRule FLOW_UNITS[] = {nullableText("A"), nullableText("B")};
// A sequence's own start needs a program file and its hash, which a run's start may leave null,
// and at least one step.
constexpr MemberRule SEQUENCE_START[] = {
    JOB, type(isStart), TIME,
    text("source", isSource), text("kind", isSequenceKind), text("version"), text("user"), text("host"), text("port"),
    text("program"), text("programSha256", isSha256), text("name"),
    whole("steps", 1, double(std::numeric_limits<std::int64_t>::max())), object("flowUnits", FLOW_UNITS),
    PREV,
};
constexpr MemberRule STATUS[] = {JOB, type(isStatus), TIME, text("channel", isChannel), text("status"), PREV};
// STATUS and CLOCK share the "status" type; the line's form says which applies.
constexpr MemberRule CLOCK[] = {JOB, type(isStatus), TIME, text("channel", isChannel), text("clock", isClock), PREV};
constexpr MemberRule MESSAGE[] = {JOB, type(isMessage), TIME, text("text"), PREV};
constexpr MemberRule END[] = {JOB, type(isEnd), TIME, text("outcome", isStoredOutcome), object("dispensed", DISPENSED), PREV};
constexpr MemberRule STEP[] = {JOB, type(isSequence), TIME, text("step", notEmpty), text("state", isStepState), PREV};
constexpr MemberRule OPERATOR_STEP[] = {
    JOB, type(isSequence), TIME, text("step", notEmpty), text("state", isOperatorState), text("text"), PREV};

const char* kindName(const MemberRule& rule)
{
    switch (rule.kind) {
    case ValueKind::Text: return "a string";
    case ValueKind::Whole: return "a whole number";
    case ValueKind::Number: return "a number";
    case ValueKind::Flag: return "true or false";
    case ValueKind::Object: return "an object";
    }
    return "a value";
}

// Where a member is: its key in its object, and where that object is. Put
// into words only for a report.
struct MemberPath {
    // Points at the caller's path on the stack, so a path lives only during the walk that made it;
    // no string is built unless a breach is reported.
    const MemberPath* parent = nullptr;
    std::string_view key;

    std::string text() const { return parent ? parent->text() + "." + std::string(key) : std::string(key); }
    std::string quoted() const { return "member \"" + text() + "\""; }
};

std::optional<std::string> objectBreach(simdjson::dom::object object, std::span<const MemberRule> rules,
                                        const MemberPath* parent);

// Why the value breaks the rule; nothing when it keeps it.
std::optional<std::string> valueBreach(simdjson::dom::element value, const MemberRule& rule, const MemberPath& path)
{
    const element_type type = value.type();
    // Null passes only a nullable rule; otherwise it falls through to the "is not" report.
    if (type == element_type::NULL_VALUE && rule.nullable)
        return std::nullopt;
    const auto outOfRange = [&] { return std::optional(path.quoted() + " is out of its range"); };
    switch (rule.kind) {
    case ValueKind::Text:
        // A string the check refuses counts as out of range, not as the wrong kind.
        if (type == element_type::STRING)
            return rule.text(value.get_string().value_unsafe()) ? std::nullopt : outOfRange();
        break;
    case ValueKind::Whole:
        if (type == element_type::INT64) {
            const auto number = double(value.get_int64().value_unsafe());
            return number >= rule.min && number <= rule.max ? std::nullopt : outOfRange();
        }
        // simdjson types a whole number as UINT64 only above the int64 maximum, beyond every Whole
        // range, so it is out of range; 2.0 is a double and so "not a whole number".
        if (type == element_type::UINT64)
            return outOfRange();
        break;
    case ValueKind::Number:
        if (type == element_type::INT64 || type == element_type::UINT64 || type == element_type::DOUBLE) {
            // get_double converts an integer too, so 5 and 5.0 pass alike.
            const double number = value.get_double().value_unsafe();
            return std::isfinite(number) && number >= rule.min && number <= rule.max ? std::nullopt : outOfRange();
        }
        break;
    case ValueKind::Flag:
        if (type == element_type::BOOL)
            return std::nullopt;
        break;
    case ValueKind::Object:
        if (type == element_type::OBJECT)
            return objectBreach(value.get_object().value_unsafe(), rule.members, &path);
        break;
    }
    // e.g. a string where a flag belongs gives: member "changedSinceLoad" is not true or false.
    return path.quoted() + " is not " + kindName(rule) + (rule.nullable ? " or null" : "");
}

std::optional<std::string> objectBreach(simdjson::dom::object object, std::span<const MemberRule> rules,
                                        const MemberPath* parent)
{
    // At most 64 members a level: a bit each for "seen".
    std::uint64_t seen = 0;
    std::size_t position = 0;
    for (const auto field : object) {
        // Members mostly come in the order of the rules.
        const auto rule = position < rules.size() && rules[position].key == field.key
            ? rules.begin() + std::ptrdiff_t(position)
            : std::find_if(rules.begin(), rules.end(), [&](const MemberRule& r) { return r.key == field.key; });
        ++position;
        const MemberPath path{parent, field.key};
        if (rule == rules.end())
            return "unknown " + path.quoted();
        // One bit per rule index, so a key seen twice is reported at its second appearance.
        const std::uint64_t bit = std::uint64_t{1} << (rule - rules.begin());
        if (seen & bit)
            return path.quoted() + " twice";
        seen |= bit;
        if (auto breach = valueBreach(field.value, *rule, path))
            return breach;
    }
    // Missing members are reported only when every member present keeps its rule, the first
    // missing one in table order.
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (!(seen & (std::uint64_t{1} << i)) && !rules[i].optional)
            return MemberPath{parent, rules[i].key}.quoted() + " missing";
    return std::nullopt;
}

} // namespace

bool isStoredOutcome(std::string_view text)
{
    // The eight words a stored end may hold, including those outcomeWord shows under other words.
    return OneOf<8>{{"completed", "far limit", "ended", "stopped", "not connected", "device not connected",
                     "line failed", "stop not confirmed"}}(text);
}

std::span<const MemberRule> recordRules(std::string_view type, LineForm form)
{
    using Rules = std::span<const MemberRule>;
    if (type == "start")
        return form.sequenceKind ? Rules(SEQUENCE_START) : form.sequenceMember ? Rules(STEP_START) : Rules(START);
    if (type == "status")
        return form.clock ? Rules(CLOCK) : Rules(STATUS);
    if (type == "message")
        return MESSAGE;
    if (type == "end")
        return END;
    if (type == "sequence")
        return form.text ? Rules(OPERATOR_STEP) : Rules(STEP);
    // An unknown type gets an empty table.
    return {};
}

std::optional<std::string> ruleBreach(simdjson::dom::object object, std::span<const MemberRule> rules)
{
    // The top level has no parent, so member paths start at the line's own keys.
    return objectBreach(object, rules, nullptr);
}
