#include "json_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3f);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    return overlong || surrogate || code > 0x10ffff ? 0 : length;
}

void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xc0 | (code >> 6));
        out += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += char(0xe0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    } else {
        out += char(0xf0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3f));
        out += char(0x80 | ((code >> 6) & 0x3f));
        out += char(0x80 | (code & 0x3f));
    }
}

// A strict recursive-descent reader that collects the scalars with their paths.
class Parser {
public:
    // Fills fields and storage (emptied first); path and key are working
    // space. All four keep their capacity from line to line.
    Parser(std::string_view text, std::vector<JsonFields::Field>& fields, std::string& storage, std::string& path,
           std::string& key)
        : text_(text), fields_(fields), storage_(storage), path_(path), key_(key)
    {
        fields_.clear();
        storage_.clear();
        path_.clear();
    }

    bool parseDocument()
    {
        skipBlanks();
        if (peek() != '{' || !parseValue(0))
            return false;
        skipBlanks();
        return at_ == text_.size();
    }

private:
    static constexpr int MAX_DEPTH = 32;

    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    void skipBlanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool literal(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // A field at the current path; its value is what the storage gains until
    // the field is ended.
    std::size_t beginField(JsonFields::Kind kind)
    {
        const auto pathAt = std::uint32_t(storage_.size());
        storage_ += path_;
        fields_.push_back({pathAt, std::uint32_t(path_.size()), std::uint32_t(storage_.size()), 0, kind});
        return fields_.size() - 1;
    }

    void endField(std::size_t field)
    {
        fields_[field].valueSize = std::uint32_t(storage_.size() - fields_[field].valueAt);
    }

    bool add(std::string_view value, JsonFields::Kind kind)
    {
        const std::size_t field = beginField(kind);
        storage_ += value;
        endField(field);
        return true;
    }

    bool parseStringField()
    {
        const std::size_t field = beginField(JsonFields::Kind::String);
        if (!parseString(storage_))
            return false;
        endField(field);
        return true;
    }

    bool parseValue(int depth)
    {
        if (depth > MAX_DEPTH)
            return false;
        switch (peek()) {
        case '{': return parseObject(depth);
        case '[': return parseArray(depth);
        case '"': return parseStringField();
        case 't': return literal("true") && add("true", JsonFields::Kind::Bool);
        case 'f': return literal("false") && add("false", JsonFields::Kind::Bool);
        case 'n': return literal("null") && add("null", JsonFields::Kind::Null);
        default: return parseNumber();
        }
    }

    // Runs member(i) for each element between the brackets, separated by commas.
    template <typename Member>
    bool parseSequence(char close, Member member)
    {
        ++at_;
        skipBlanks();
        if (peek() == close) {
            ++at_;
            return true;
        }
        for (int i = 0;; ++i) {
            skipBlanks();
            if (!member(i))
                return false;
            skipBlanks();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() != close)
                return false;
            ++at_;
            return true;
        }
    }

    bool parseObject(int depth)
    {
        const std::size_t base = path_.size();
        return parseSequence('}', [&](int) {
            key_.clear();
            if (peek() != '"' || !parseString(key_))
                return false;
            skipBlanks();
            if (peek() != ':')
                return false;
            ++at_;
            skipBlanks();
            if (base > 0)
                path_ += '.';
            path_ += key_;
            const bool ok = parseValue(depth + 1);
            path_.resize(base);
            return ok;
        });
    }

    bool parseArray(int depth)
    {
        const std::size_t base = path_.size();
        return parseSequence(']', [&](int i) {
            path_ += (base > 0 ? "." : "") + std::to_string(i);
            const bool ok = parseValue(depth + 1);
            path_.resize(base);
            return ok;
        });
    }

    bool parseHex4(std::uint32_t& code)
    {
        if (at_ + 4 > text_.size())
            return false;
        const auto result = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
        if (result.ptr != text_.data() + at_ + 4)
            return false;
        at_ += 4;
        return true;
    }

    bool parseEscape(std::string& out)
    {
        const char c = peek();
        ++at_;
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        std::uint32_t code = 0;
        if (!parseHex4(code))
            return false;
        if (code >= 0xd800 && code <= 0xdbff) {
            std::uint32_t low = 0;
            if (!literal("\\u") || !parseHex4(low) || low < 0xdc00 || low > 0xdfff)
                return false;
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        } else if (code >= 0xdc00 && code <= 0xdfff) {
            return false;
        }
        appendUtf8(out, code);
        return true;
    }

    static bool isPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

    // The high bit set in each of eight bytes (read little-endian) that ends
    // or escapes a plain run: a control character, a byte of 0x80 or more, a
    // quote or a backslash. Exact for the first such byte; bytes after it may
    // be marked too. Most of a history line is plain text, looked at a word at
    // a time.
    static std::uint64_t stopBytes(std::uint64_t word)
    {
        constexpr std::uint64_t ONES = 0x0101010101010101;
        constexpr std::uint64_t HIGHS = 0x8080808080808080;
        const auto zeroBytes = [](std::uint64_t x) { return (x - ONES) & ~x & HIGHS; };
        const std::uint64_t control = (word - ONES * 0x20) & ~word & HIGHS;
        return (word & HIGHS) | control | zeroBytes(word ^ (ONES * '"')) | zeroBytes(word ^ (ONES * '\\'));
    }

    std::size_t plainRunFrom(std::size_t at) const
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint64_t word = 0;
            while (at + sizeof word <= text_.size()) {
                std::memcpy(&word, text_.data() + at, sizeof word);
                if (const std::uint64_t stops = stopBytes(word))
                    return at + std::size_t(std::countr_zero(stops) / 8);
                at += sizeof word;
            }
        }
        while (at < text_.size() && isPlain(static_cast<unsigned char>(text_[at])))
            ++at;
        return at;
    }

    // Appends the string's text to out.
    bool parseString(std::string& out)
    {
        ++at_;
        while (at_ < text_.size()) {
            const std::size_t run = plainRunFrom(at_);
            out.append(text_.data() + at_, run - at_);
            at_ = run;
            if (at_ == text_.size())
                break;
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++at_;
                if (!parseEscape(out))
                    return false;
                continue;
            }
            const std::size_t length = utf8Length(text_.substr(at_));
            if (length == 0)
                return false;
            out.append(text_.data() + at_, length);
            at_ += length;
        }
        return false;
    }

    bool digits()
    {
        const std::size_t from = at_;
        while (peek() >= '0' && peek() <= '9')
            ++at_;
        return at_ > from;
    }

    bool parseNumber()
    {
        const std::size_t from = at_;
        if (peek() == '-')
            ++at_;
        if (peek() == '0')
            ++at_;
        else if (!digits())
            return false;
        if (peek() == '.') {
            ++at_;
            if (!digits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-')
                ++at_;
            if (!digits())
                return false;
        }
        return add(text_.substr(from, at_ - from), JsonFields::Kind::Number);
    }

    std::string_view text_;
    std::vector<JsonFields::Field>& fields_;
    std::string& storage_;
    std::string& path_;
    std::string& key_;
    std::size_t at_ = 0;
};

} // namespace

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0xf];
        } else if (const std::size_t length = utf8Length(text.substr(i)); length > 0) {
            out.append(text.data() + i, length);
            i += length;
            continue;
        } else {
            appendUtf8(out, c);
        }
        ++i;
    }
    out += '"';
}

void appendJsonNumber(std::string& out, double number)
{
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, number);
    out.append(text, result.ptr);
}

bool JsonFields::parse(std::string_view text)
{
    lastFound_ = 0;
    if (Parser(text, fields_, storage_, path_, key_).parseDocument()) {
        lastFound_ = fields_.size() - 1;
        return true;
    }
    fields_.clear();
    return false;
}

std::string_view JsonFields::pathOf(const Field& field) const
{
    return std::string_view(storage_).substr(field.pathAt, field.pathSize);
}

std::string_view JsonFields::valueOf(const Field& field) const
{
    return std::string_view(storage_).substr(field.valueAt, field.valueSize);
}

const JsonFields::Field* JsonFields::find(std::string_view path) const
{
    // Members are mostly looked up in the order they were written, the chain's
    // "prev" (the last) first: the search starts where the last one was found.
    for (std::size_t n = 0; n < fields_.size(); ++n) {
        const std::size_t i = (lastFound_ + n) % fields_.size();
        if (pathOf(fields_[i]) == path) {
            lastFound_ = i;
            return &fields_[i];
        }
    }
    return nullptr;
}

std::optional<std::string> JsonFields::text(std::string_view path) const
{
    const auto value = view(path);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<std::string_view> JsonFields::view(std::string_view path) const
{
    const Field* field = find(path);
    if (field == nullptr || field->kind != Kind::String)
        return std::nullopt;
    return valueOf(*field);
}

std::optional<double> JsonFields::number(std::string_view path) const
{
    const Field* field = find(path);
    if (field == nullptr || field->kind != Kind::Number)
        return std::nullopt;
    const std::string_view text = valueOf(*field);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::optional<bool> JsonFields::flag(std::string_view path) const
{
    const Field* field = find(path);
    if (field == nullptr || field->kind != Kind::Bool)
        return std::nullopt;
    return valueOf(*field) == "true";
}

bool JsonFields::isNull(std::string_view path) const
{
    const Field* field = find(path);
    return field != nullptr && field->kind == Kind::Null;
}
