/*
 * Builds compact JSON text: jsonString passes printable ASCII and valid UTF-8 sequences through
 * and escapes other bytes, and JsonWriter appends values, keys and brackets, one flag deciding
 * where commas go.
 */
#include "json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at the start of the text; 0 when there is none.
std::size_t utf8SequenceLength(std::string_view text)
{
    // Needs non-empty text, as the lead byte is read without a check; jsonString calls it only at
    // an index inside the text.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        // Six payload bits come from each continuation byte: E2 82 AC gives 0x2, then 0x82, then
        // 0x20AC.
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    const std::uint32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
    // E0 80 80 decodes to 0, below 0x800, and is refused; F4 90 80 80 passes the lead check but
    // decodes to 0x110000.
    if (code < smallest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

void appendEscape(std::string& out, unsigned code)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
}

} // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                    appendEscape(out, c);
                else
                    out += static_cast<char>(c);
            }
            ++i;
        } else if (const std::size_t length = utf8SequenceLength(text.substr(i))) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            appendEscape(out, c);
            ++i;
        }
    }
    out += '"';
    return out;
}

void JsonWriter::separate()
{
    // first_ is true when the next item opens its container or follows a key, so it takes no
    // comma.
    if (!first_)
        text_ += ',';
    first_ = false;
}

JsonWriter& JsonWriter::beginObject()
{
    separate();
    text_ += '{';
    first_ = true;
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    text_ += '}';
    // A closed container is an item of its parent, so whatever follows it needs a comma.
    first_ = false;
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separate();
    text_ += '[';
    first_ = true;
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    text_ += ']';
    first_ = false;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    separate();
    text_ += jsonString(name);
    text_ += ':';
    first_ = true;  // the value that follows takes no comma
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    separate();
    text_ += jsonString(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number)
{
    separate();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    separate();
    if (!std::isfinite(number)) {
        // JSON has no NaN or infinity, so those are written as null.
        text_ += "null";
        return *this;
    }
    char digits[32];
    // to_chars with no format gives the shortest text that reads back exactly, 2.0 as 2 and 0.1 as
    // 0.1.
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    text_.append(digits, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    text_ += flag ? "true" : "false";
    return *this;
}
