/*
 * Finds the job, time and prev values of a line by matching the fixed text the programs write
 * around them, without parsing JSON; any other shape, or a value that is not plain, gives none.
 */
#include "line_shapes.h"

#include <cstring>

#include "json_text.h"

namespace {

// Joined, these spell the frame {"job":"J","type":"T","time":"S", other members, then
// ,"prev":"P"}.
constexpr std::string_view HEAD = R"({"job":")";
constexpr std::string_view TYPE = R"(","type":")";
constexpr std::string_view TIME = R"(","time":")";
constexpr std::string_view TIME_END = R"(",)";
constexpr std::string_view PREV = R"(,"prev":")";
constexpr std::string_view TAIL = R"("})";

// The plain text from `at` up to the next quote; none when a byte before it
// is not plain.
std::optional<std::string_view> plainUpToQuote(std::string_view line, std::size_t at)
{
    const std::size_t end = at + plainRunLength(line.substr(at));
    return end < line.size() && line[end] == '"' ? std::optional(line.substr(at, end - at)) : std::nullopt;
}

} // namespace

std::optional<VaryingValues> varyingValuesOf(std::string_view line)
{
    if (!line.starts_with(HEAD) || !line.ends_with(TAIL))
        return std::nullopt;
    const auto job = plainUpToQuote(line, HEAD.size());
    if (!job || line.substr(HEAD.size() + job->size(), TYPE.size()) != TYPE)
        return std::nullopt;
    const std::size_t typeAt = HEAD.size() + job->size() + TYPE.size();
    const auto type = plainUpToQuote(line, typeAt);
    if (!type || line.substr(typeAt + type->size(), TIME.size()) != TIME)
        return std::nullopt;
    const std::size_t timeAt = typeAt + type->size() + TIME.size();
    const auto time = plainUpToQuote(line, timeAt);
    if (!time || line.substr(timeAt + time->size(), TIME_END.size()) != TIME_END)
        return std::nullopt;
    // The prev is the last member: its value runs back from the tail to the
    // quote that opens it.
    const std::size_t prevEnd = line.size() - TAIL.size();
    // Searching back from the tail finds the last quote before it; a plain prev holds no quote, so
    // that quote opens it.
    const auto* opening = static_cast<const char*>(::memrchr(line.data(), '"', prevEnd));
    if (opening == nullptr)
        return std::nullopt;
    const std::size_t prevAt = std::size_t(opening - line.data()) + 1;
    const std::size_t restAt = timeAt + time->size() + TIME_END.size();
    // The ,"prev":" text must start at or after restAt, past the comma that closes the time, so
    // something must lie between the two commas.
    if (prevAt < restAt + PREV.size() || line.substr(prevAt - PREV.size(), PREV.size()) != PREV)
        return std::nullopt;
    const std::string_view prev = line.substr(prevAt, prevEnd - prevAt);
    // Only the job, type and time were checked as plain on the way in.
    if (plainRunLength(prev) != prev.size())
        return std::nullopt;
    return VaryingValues{*job, *time, prev};
}
