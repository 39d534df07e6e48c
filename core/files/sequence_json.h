#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// JSON as sequence files are read: members in file order, and never a member
// picked silently from two of the same name.
using SequenceJson = nlohmann::ordered_json;

// Objects and lists inside one another deeper than this are refused: a
// sequence needs about twenty levels, and a deeper text could only exhaust
// the stack of whoever walks it.
inline constexpr int MAX_JSON_DEPTH = 64;

// An object with more members than this is refused: a sequence's objects
// have at most five, and the JSON library takes each new member's name as long
// as the object's members, so that a file of one huge object would take
// minutes to read.
inline constexpr std::size_t MAX_OBJECT_MEMBERS = 64;

struct SequenceJsonRead {
    std::optional<SequenceJson> value;
    // "Line L, column C: " and what is wrong there: the JSON library's own
    // description where it stopped, a member named a second time in one
    // object, an object beyond MAX_OBJECT_MEMBERS, or nesting beyond
    // MAX_JSON_DEPTH. Empty when read.
    std::string fault;
};

SequenceJsonRead readSequenceJson(std::string_view bytes);

// "Line L, column C" of the byte at `index` (the end of the bytes is a place
// too): lines count line feeds from 1, columns the characters (UTF-8 code
// points) of the line from 1.
std::string textPlace(std::string_view bytes, std::size_t index);

// A value as JSON writes it, for a fault: at most about sixty characters,
// cut short with "..." (a value where a text belongs can be a whole list).
std::string jsonTextForFault(const SequenceJson& value);

// A text as JSON writes it, in quotes and with escapes, so that a quote or a
// line break inside it shows as such and the text stays on one line.
std::string jsonQuoted(const std::string& text);
