/*
 * Converts two channel records to and from the program file's sixteen values, one per
 * CHANNEL_FIELDS entry per channel, record 0 first. Writing normalises each record through
 * storedChannel and puts one value on each line. Reading takes either exactly sixteen lines or,
 * failing that, sixteen whitespace-separated words, checks them with firstValueFault, and then
 * stores them field by field. applyStoredChannel loads a stored channel but keeps the record's
 * remaining time.
 */
#include "program_file.h"

#include <vector>

#include "c_number.h"
#include "channel_fields.h"
#include "list_choice.h"
#include "program_value_check.h"

namespace {

constexpr std::size_t VALUE_COUNT = 2 * CHANNEL_FIELDS.size();
constexpr std::string_view WHITE_SPACE = " \t\r\n\v\f";

bool isWhiteSpace(char c)
{
    return WHITE_SPACE.find(c) != std::string_view::npos;
}

// The file's lines, but no more than one beyond a program's sixteen: enough to
// tell a sixteen-line file from any other, however long.
std::vector<std::string_view> splitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    // Stops after VALUE_COUNT + 1 lines, so a long file costs no more than that to split.
    while (!bytes.empty() && lines.size() <= VALUE_COUNT) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // Drops the carriage return of a CR LF line ending, so such files split like LF ones.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> splitWords(std::string_view bytes)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    for (;;) {
        while (pos < bytes.size() && isWhiteSpace(bytes[pos]))
            ++pos;
        if (pos == bytes.size())
            break;
        const std::size_t start = pos;
        while (pos < bytes.size() && !isWhiteSpace(bytes[pos]))
            ++pos;
        words.push_back(bytes.substr(start, pos - start));
    }
    return words;
}

void storeValue(PumpChannelSettings& channel, const ChannelField& field, std::string_view value)
{
    if (field.text)
        channel.*field.text = std::string(value);
    else
        channel.selected = readInteger(value);
}

std::string withoutLineBreaks(std::string text)
{
    for (char& c : text) {
        // A line break inside a text would shift every later value onto another line, so each one
        // becomes a space.
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

PumpChannelSettings storedChannel(const PumpChannelSettings& record)
{
    PumpChannelSettings stored;
    for (const ChannelField& field : CHANNEL_FIELDS)
        if (field.text)
            stored.*field.text = withoutLineBreaks(record.*field.text);
    // Any selected value other than exactly 1 is written as 0.
    stored.selected = isSelected(record) ? 1 : 0;
    return stored;
}

void writeChannel(std::string& out, const PumpChannelSettings& channel)
{
    for (const ChannelField& field : CHANNEL_FIELDS) {
        out += fieldText(channel, field);
        out += '\n';
    }
}

} // namespace

ProgramFile programOf(const std::array<PumpChannelSettings, 2>& records)
{
    return {{storedChannel(records[0]), storedChannel(records[1])}};
}

std::string writeProgramFile(const ProgramFile& program)
{
    std::string out;
    for (const PumpChannelSettings& channel : programOf(program.channels).channels)
        writeChannel(out, channel);
    return out;
}

ProgramFileRead readProgramFile(std::string_view bytes)
{
    std::vector<std::string_view> values = splitLines(bytes);
    const bool blank = bytes.find_first_not_of(WHITE_SPACE) == std::string_view::npos;
    // Falls back to words when the line count is not sixteen, or when the file is blank, so that
    // sixteen empty lines count as zero values rather than sixteen.
    if (values.size() != VALUE_COUNT || blank)
        values = splitWords(bytes);
    if (values.size() != VALUE_COUNT)
        return {std::nullopt, "The file holds " + std::to_string(values.size()) + " values, not 16."};
    if (auto fault = firstValueFault(values))
        return {std::nullopt, std::move(*fault)};

    ProgramFile program;
    for (std::size_t i = 0; i < VALUE_COUNT; ++i)
        storeValue(program.channels[i / CHANNEL_FIELDS.size()], CHANNEL_FIELDS[i % CHANNEL_FIELDS.size()], values[i]);
    return {program, {}};
}

void applyStoredChannel(PumpChannelSettings& record, const PumpChannelSettings& stored)
{
    std::string timeRemaining = std::move(record.timeRemaining);
    record = stored;
    record.timeRemaining = std::move(timeRemaining);
}
