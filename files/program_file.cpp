/*
 * Reads and writes program files of sixteen values, eight per channel: seven texts, then the
 * selection. Reading accepts exactly sixteen lines or, failing that, sixteen whitespace-separated
 * words, checks them with firstValueFault, and only then stores them. Writing first normalises
 * each record through programOf, so line breaks in a text become spaces and the selection becomes
 * 1 or 0.
 */
#include "program_file.h"

#include <vector>

#include "c_number.h"
#include "list_choice.h"
#include "program_value_check.h"

namespace {

constexpr std::size_t VALUES_PER_CHANNEL = 8;
constexpr std::size_t VALUE_COUNT = 2 * VALUES_PER_CHANNEL;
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
    // Stops after seventeen lines.
    while (!bytes.empty() && lines.size() <= VALUE_COUNT) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // CRLF line ends are accepted.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // A final line without a newline is kept; after a trailing newline the loop ends on empty
        // bytes, so "a\n" gives one line.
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

void storeValue(PumpChannelSettings& channel, std::size_t field, std::string_view value)
{
    std::string text(value);
    switch (field) {
    case 0: channel.syringeVolume = std::move(text); break;
    case 1: channel.syringeDiameter = std::move(text); break;
    case 2: channel.flowRate = std::move(text); break;
    case 3: channel.flowUnit = std::move(text); break;
    case 4: channel.targetMode = std::move(text); break;
    case 5: channel.targetValue = std::move(text); break;
    case 6: channel.targetUnit = std::move(text); break;
    // Field 7, the selection, is read as an integer.
    default: channel.selected = readInteger(value); break;
    }
}

std::string withoutLineBreaks(std::string text)
{
    for (char& c : text) {
        // A line break inside a text would shift every value after it in the file.
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

PumpChannelSettings storedChannel(const PumpChannelSettings& record)
{
    PumpChannelSettings stored;
    stored.syringeVolume = withoutLineBreaks(record.syringeVolume);
    stored.syringeDiameter = withoutLineBreaks(record.syringeDiameter);
    stored.flowRate = withoutLineBreaks(record.flowRate);
    stored.flowUnit = withoutLineBreaks(record.flowUnit);
    stored.targetMode = withoutLineBreaks(record.targetMode);
    stored.targetValue = withoutLineBreaks(record.targetValue);
    stored.targetUnit = withoutLineBreaks(record.targetUnit);
    stored.selected = isSelected(record) ? 1 : 0;
    return stored;
}

void writeChannel(std::string& out, const PumpChannelSettings& channel)
{
    for (const std::string* text : {&channel.syringeVolume, &channel.syringeDiameter,
             &channel.flowRate, &channel.flowUnit, &channel.targetMode,
             &channel.targetValue, &channel.targetUnit}) {
        out += *text;
        out += '\n';
    }
    out += isSelected(channel) ? "1\n" : "0\n";
}

} // namespace

ProgramFile programOf(const std::array<PumpChannelSettings, 2>& records)
{
    return {{storedChannel(records[0]), storedChannel(records[1])}};
}

std::string writeProgramFile(const ProgramFile& program)
{
    std::string out;
    // Normalised again here, so even a ProgramFile built elsewhere is written with one line per
    // value.
    for (const PumpChannelSettings& channel : programOf(program.channels).channels)
        writeChannel(out, channel);
    return out;
}

ProgramFileRead readProgramFile(std::string_view bytes)
{
    std::vector<std::string_view> values = splitLines(bytes);
    const bool blank = bytes.find_first_not_of(WHITE_SPACE) == std::string_view::npos;
    // Falls back to words when the file does not have sixteen lines, such as all values on one
    // line. A file of only blanks might split into sixteen empty lines; as words it holds 0 values
    // and is refused.
    if (values.size() != VALUE_COUNT || blank)
        values = splitWords(bytes);
    if (values.size() != VALUE_COUNT)
        return {std::nullopt, "The file holds " + std::to_string(values.size()) + " values, not 16."};
    if (auto fault = firstValueFault(values))
        return {std::nullopt, std::move(*fault)};

    ProgramFile program;
    for (std::size_t i = 0; i < VALUE_COUNT; ++i)
        storeValue(program.channels[i / VALUES_PER_CHANNEL], i % VALUES_PER_CHANNEL, values[i]);
    return {program, {}};
}

void applyStoredChannel(PumpChannelSettings& record, const PumpChannelSettings& stored)
{
    // A file holds no remaining time, so the record keeps its own.
    std::string timeRemaining = std::move(record.timeRemaining);
    record = stored;
    record.timeRemaining = std::move(timeRemaining);
}
