#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <simdjson.h>

// What a run history record holds, as tables: for each kind of line the
// members it has, each once, with the type and range the writer gives it.
// A new kind of line or a new member is a new row.
enum class ValueKind {
    Text,    // a string; `text` may narrow it
    Whole,   // a whole number (no fraction, no exponent) within [min, max]
    Number,  // any finite number within [min, max]
    Flag,    // true or false
    Object,  // an object with the members of `members`
};

struct MemberRule {
    std::string_view key;
    ValueKind kind = ValueKind::Text;
    bool nullable = false;  // null is allowed too
    bool (*text)(std::string_view) = nullptr;
    double min = 0;
    double max = double(std::numeric_limits<std::int64_t>::max());
    std::span<const MemberRule> members = {};
    bool optional = false;  // may be left out
};

// What sets a line's form apart within its type: a status line with a
// "clock" (a channel's motion), a start of kind "sequence", a start with a
// "sequence" member (a dose step's run), a "sequence" line with a "text" (an
// operator step).
struct LineForm {
    bool clock = false;
    bool sequenceKind = false;
    bool sequenceMember = false;
    bool text = false;
};

// The members of a line of this type ("start", "status", "message", "end",
// "sequence") in this form; empty for an unknown type.
std::span<const MemberRule> recordRules(std::string_view type, LineForm form);

// Why the object does not hold exactly the members of the rules: a member
// twice, missing, unknown, or of another type or range. Nothing when it does.
std::optional<std::string> ruleBreach(simdjson::dom::object object, std::span<const MemberRule> rules);

// The outcome words the writer stores in an end line, a run's and a
// sequence's alike.
bool isStoredOutcome(std::string_view text);
