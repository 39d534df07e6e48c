/*
 * Parses a sequence file's bytes into ordered JSON while counting the bytes the library consumes,
 * so that every fault, from the library or from the parse callback, is reported as a line and a
 * character column. The callback keeps a depth limit, unique member names and a member count per
 * object by throwing PlacedFault, which ends the parse at once. readSequenceJson turns that, or a
 * library exception, into the fault text. textPlace, jsonTextForFault and jsonQuoted format places
 * and values for faults found later.
 */
#include "sequence_json.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace {

// Hands the bytes to the JSON library one at a time and counts those it has
// taken, so that a fault found while it parses can name its place.
class CountedByte {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Every copy shares one counter through the pointer, so a step taken through any copy of the
    // iterator is counted.
    CountedByte(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}

    reference operator*() const { return *at_; }
    CountedByte& operator++()
    {
        ++at_;
        ++*taken_;
        return *this;
    }
    CountedByte operator++(int)
    {
        CountedByte before = *this;
        ++*this;
        return before;
    }
    // Only the position is compared, so the iterator equals the end one once at_ reaches the last
    // byte.
    bool operator==(const CountedByte& other) const { return at_ == other.at_; }

private:
    const char* at_;
    std::size_t* taken_;
};

struct PlacedFault {
    std::string text;
};

// Watches the parse: each object's member names, and how deep it goes.
class ParseWatch {
public:
    bool operator()(int depth, SequenceJson::parse_event_t event, const SequenceJson& parsed)
    {
        using Event = SequenceJson::parse_event_t;
        const auto level = std::size_t(depth);
        if (event == Event::object_start || event == Event::array_start) {
            // Checked as a container opens: the fault is raised before the new level is entered.
            if (depth >= MAX_JSON_DEPTH)
                fault("the JSON nests deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels.");
            // names_[level] holds the member names of the container opened at that depth; clearing
            // it on each start lets a later object at the same depth begin with no names.
            names_.resize(level + 1);
            names_[level].clear();
        } else if (event == Event::key && level >= 1) {
            // A key comes one level deeper than the start of its object, hence names_[level - 1].
            const auto& name = parsed.get_ref<const std::string&>();
            std::set<std::string>& names = names_[level - 1];
            // insert gives false for a name already in the set: {"a":1,"a":2} faults at the second
            // "a" instead of keeping one value.
            if (!names.insert(name).second)
                fault("this object already has a member " + parsed.dump() + ".");
            if (names.size() > MAX_OBJECT_MEMBERS)
                fault("this object has more than " + std::to_string(MAX_OBJECT_MEMBERS) + " members.");
        }
        // Every value is kept; faults leave only by exception.
        return true;
    }

private:
    [[noreturn]] static void fault(const std::string& what) { throw PlacedFault{what}; }

    std::vector<std::set<std::string>> names_;
};

// The library's description without its own prefix and place: the place is
// given again, with columns in characters.
std::string libraryDescription(std::string_view what)
{
    constexpr std::string_view prefix = "[json.exception.";
    if (const auto end = what.find("] "); what.starts_with(prefix) && end != std::string_view::npos)
        what.remove_prefix(end + 2);
    if (const auto colon = what.find(": "); what.starts_with("parse error") && colon != std::string_view::npos)
        what.remove_prefix(colon + 2);
    return std::string(what);
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string textPlace(std::string_view bytes, std::size_t index)
{
    index = std::min(index, bytes.size());
    const std::string_view before = bytes.substr(0, index);
    const auto lineFeeds = std::count(before.begin(), before.end(), '\n');
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const std::string_view line = before.substr(lineStart);
    // Continuation bytes are skipped, so a two-byte UTF-8 character counts as one column.
    const auto characters = std::count_if(line.begin(), line.end(), [](char c) { return !isContinuationByte(c); });
    return "Line " + std::to_string(lineFeeds + 1) + ", column " + std::to_string(characters + 1);
}

std::string jsonTextForFault(const SequenceJson& value)
{
    constexpr std::size_t LONGEST = 60;
    std::string text = value.dump(-1, ' ', false, SequenceJson::error_handler_t::replace);
    if (text.size() <= LONGEST)
        return text;
    // The cut starts at 57 and backs off continuation bytes so "..." never splits a UTF-8
    // character; the result is at most 60 bytes.
    std::size_t cut = LONGEST - 3;
    while (cut > 0 && isContinuationByte(text[cut]))
        --cut;
    return text.substr(0, cut) + "...";
}

std::string jsonQuoted(const std::string& text)
{
    return SequenceJson(text).dump(-1, ' ', false, SequenceJson::error_handler_t::replace);
}

SequenceJsonRead readSequenceJson(std::string_view bytes)
{
    std::size_t taken = 0;
    // The last byte the library took is where it stopped.
    const auto here = [&] { return textPlace(bytes, taken == 0 ? 0 : taken - 1); };
    const CountedByte first(bytes.data(), &taken);
    const CountedByte last(bytes.data() + bytes.size(), &taken);
    try {
        return {SequenceJson::parse(first, last, ParseWatch()), {}};
    } catch (const PlacedFault& fault) {
        return {std::nullopt, here() + ": " + fault.text};
    } catch (const SequenceJson::parse_error& error) {
        // For a parse error the library's own byte position is used instead of the counter, moved
        // back by one and kept at 0 when it is 0.
        const std::size_t stop = error.byte == 0 ? 0 : error.byte - 1;
        return {std::nullopt, textPlace(bytes, stop) + ": " + libraryDescription(error.what())};
    } catch (const SequenceJson::exception& error) {
        // Any other library exception is placed at the last byte the library took.
        return {std::nullopt, here() + ": " + libraryDescription(error.what())};
    }
}
