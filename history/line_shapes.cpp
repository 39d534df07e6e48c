#include "line_shapes.h"

namespace {

constexpr std::string_view HEAD = R"({"job":")";
constexpr std::string_view TYPE = R"(","type":")";
constexpr std::string_view TIME = R"(","time":")";
constexpr std::string_view TIME_END = R"(",)";
constexpr std::string_view PREV = R"(,"prev":")";
constexpr std::string_view TAIL = R"("})";

bool isPlain(char c)
{
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
}

// The plain text from `at` up to the next quote; none when a byte before it
// is not plain.
std::optional<std::string_view> plainUpToQuote(std::string_view line, std::size_t at)
{
    for (std::size_t end = at; end < line.size(); ++end)
        if (!isPlain(line[end]))
            return line[end] == '"' ? std::optional(line.substr(at, end - at)) : std::nullopt;
    return std::nullopt;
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
    const std::size_t prevAt = line.rfind('"', prevEnd - 1) + 1;
    const std::size_t restAt = timeAt + time->size() + TIME_END.size();
    if (prevAt < restAt + PREV.size() || line.substr(prevAt - PREV.size(), PREV.size()) != PREV)
        return std::nullopt;
    const std::string_view prev = line.substr(prevAt, prevEnd - prevAt);
    for (const char c : prev)
        if (!isPlain(c))
            return std::nullopt;
    return VaryingValues{*job, *time, prev};
}
