/*
 * Reads and writes the JSON of history lines. JsonFields::parse runs a strict recursive-descent
 * Parser that flattens one object into Fields in document order, each holding its path hash, its
 * parent's index and where its key and value lie. find scans those Fields from the last hit,
 * comparing hashes before it walks the parent chain. plainRunLength steps over plain string text a
 * word at a time, for the parser and for line_shapes. appendJsonString and appendJsonNumber write
 * values out.
 */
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
    // Leads 0xc0 and 0xc1 are left out because they could only start an overlong two-byte form, so
    // only three- and four-byte forms need the overlong check below.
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
        // Each continuation byte adds six bits: E2 82 AC gives (0x2 << 12) | (0x02 << 6) | 0x2c =
        // 0x20ac.
        code = (code << 6) | (byte(i) & 0x3f);
    }
    // E0 80 80 decodes to 0 and is overlong; ED A0 80 decodes to 0xd800, a surrogate.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    return overlong || surrogate || code > 0x10ffff ? 0 : length;
}

// Encodes a code point as one to four UTF-8 bytes, the count chosen by its range.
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

// A strict recursive-descent reader that lists the members with their
// enclosing member. Keys and values stay where they are in the text; only
// those with escapes are unescaped into the storage.
class Parser {
public:
    // Fills fields and storage, both emptied first.
    Parser(std::string_view text, std::vector<JsonFields::Field>& fields, std::string& storage)
        : text_(text), fields_(fields), storage_(storage)
    {
        fields_.clear();
        storage_.clear();
    }

    // The top object itself gets no field, and its members have TOP as parent; only blanks may
    // follow its closing brace.
    bool parseDocument()
    {
        skipBlanks();
        if (peek() != '{' || !parseMembers(JsonFields::TOP, 0))
            return false;
        skipBlanks();
        return at_ == text_.size();
    }

private:
    using Field = JsonFields::Field;
    using Kind = JsonFields::Kind;
    // Bounds the recursion of parseValue; the top object's members are at depth 1.
    static constexpr int MAX_DEPTH = 32;

    // Where a key's or a string's text lies.
    struct Span {
        // Offsets rather than pointers: the storage grows while parsing and may move, but an
        // offset into it stays right.
        std::uint32_t at = 0;
        std::uint32_t size = 0;
        bool stored = false;
    };

    // At the end it gives '\0', which no check in the parser accepts, so reading past the end
    // fails.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    void skipBlanks()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    // peek already chose the word by its first letter; "trux" fails here, while "truex" passes and
    // fails at the caller, which wants a comma or bracket.
    bool literal(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // The member whose key the field already holds, with its value.
    bool parseValue(Field field, int depth)
    {
        if (depth > MAX_DEPTH)
            return false;
        const std::size_t from = at_;
        switch (peek()) {
        case '{': return parseContainer(field, Kind::Object, depth);
        case '[': return parseContainer(field, Kind::Array, depth);
        case '"': {
            Span value;
            if (!parseString(value))
                return false;
            // The span lies in the text, or in the storage when the string was unescaped;
            // valueStored tells valueOf which.
            field.kind = Kind::String;
            field.valueAt = value.at;
            field.valueSize = value.size;
            field.valueStored = value.stored;
            fields_.push_back(field);
            return true;
        }
        case 't': return literal("true") && addLiteral(field, Kind::Bool, from);
        case 'f': return literal("false") && addLiteral(field, Kind::Bool, from);
        case 'n': return literal("null") && addLiteral(field, Kind::Null, from);
        default: return parseNumber() && addLiteral(field, Kind::Number, from);
        }
    }

    // A value whose text is [from, at_).
    bool addLiteral(Field field, Kind kind, std::size_t from)
    {
        // Numbers, bools and nulls keep their JSON text as written, such as "12.5" or "null", and
        // are converted on lookup.
        field.kind = kind;
        field.valueAt = std::uint32_t(from);
        field.valueSize = std::uint32_t(at_ - from);
        fields_.push_back(field);
        return true;
    }

    bool parseContainer(Field field, Kind kind, int depth)
    {
        // The container's field goes in before its members, so its index is known and becomes
        // their parent; its value span stays empty.
        field.kind = kind;
        fields_.push_back(field);
        const auto index = std::uint32_t(fields_.size() - 1);
        return kind == Kind::Object ? parseMembers(index, depth) : parseElements(index, depth);
    }

    // The field of a member with its key, before its value is known.
    Field member(std::uint32_t parent, Span key) const
    {
        const std::string_view keyText = (key.stored ? std::string_view(storage_) : text_).substr(key.at, key.size);
        // The parent's hash continued over the dot and the key equals FNV-1a of the whole path, so
        // flowRate under values.A hashes as "values.A.flowRate" does.
        const std::uint32_t hash = parent == JsonFields::TOP
            ? continueHash(FNV_BASIS, keyText)
            : continueHash(continueHash(fields_[parent].pathHash, "."), keyText);
        return Field{.pathHash = hash, .parent = parent, .keyAt = key.at, .keySize = key.size, .valueAt = 0,
                     .valueSize = 0, .kind = Kind::Null, .keyStored = key.stored, .valueStored = false};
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
        for (std::uint32_t i = 0;; ++i) {
            skipBlanks();
            if (!member(i))
                return false;
            skipBlanks();
            // After a comma another element is required, so a trailing comma meets the closing
            // bracket and fails.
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

    bool parseMembers(std::uint32_t parent, int depth)
    {
        return parseSequence('}', [&](std::uint32_t) {
            Span key;
            if (peek() != '"' || !parseString(key))
                return false;
            skipBlanks();
            if (peek() != ':')
                return false;
            ++at_;
            skipBlanks();
            return parseValue(member(parent, key), depth + 1);
        });
    }

    bool parseElements(std::uint32_t parent, int depth)
    {
        return parseSequence(']', [&](std::uint32_t i) {
            // An element's key is its index written into the storage: the third element of list
            // gets key "2" and path list.2.
            const auto keyAt = std::uint32_t(storage_.size());
            storage_ += std::to_string(i);
            return parseValue(member(parent, Span{keyAt, std::uint32_t(storage_.size() - keyAt), true}), depth + 1);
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

    std::size_t plainRunFrom(std::size_t at) const { return at + plainRunLength(text_.substr(at)); }

    // A valid UTF-8 sequence at at_, stepped over.
    bool stepOverUtf8()
    {
        const std::size_t length = utf8Length(text_.substr(at_));
        at_ += length;
        return length > 0;
    }

    // A string without escapes is left where it is in the text.
    bool parseString(Span& out)
    {
        // from is the first byte after the opening quote; at_ then moves one plain run at a time.
        const std::size_t from = ++at_;
        for (;;) {
            at_ = plainRunFrom(at_);
            if (at_ == text_.size())
                return false;
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                out = {std::uint32_t(from), std::uint32_t(at_ - from), false};
                ++at_;
                return true;
            }
            // From the first backslash on, the string cannot be a view of the text, so the rest is
            // built in the storage.
            if (c == '\\')
                return parseEscapedString(from, out);
            // Raw control characters are refused; a byte of 0x80 or more must start valid UTF-8,
            // which is stepped over whole.
            if (c < 0x20 || !stepOverUtf8())
                return false;
        }
    }

    // The rest of a string from its first escape: its text goes to the
    // storage, unescaped.
    bool parseEscapedString(std::size_t from, Span& out)
    {
        const auto storedAt = std::uint32_t(storage_.size());
        // The text already scanned is copied first: for "a\nb" the storage gets a, a newline byte
        // and b, three bytes in all.
        storage_.append(text_.data() + from, at_ - from);
        while (at_ < text_.size()) {
            const std::size_t run = plainRunFrom(at_);
            storage_.append(text_.data() + at_, run - at_);
            at_ = run;
            if (at_ == text_.size())
                break;
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                out = {storedAt, std::uint32_t(storage_.size() - storedAt), true};
                ++at_;
                return true;
            }
            if (c == '\\') {
                ++at_;
                if (!parseEscape(storage_))
                    return false;
                continue;
            }
            const std::size_t sequenceAt = at_;
            if (c < 0x20 || !stepOverUtf8())
                return false;
            storage_.append(text_.data() + sequenceAt, at_ - sequenceAt);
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

    // A leading 0 takes no more digits, so "01" stops after the 0 and the caller fails on the 1;
    // "1.", ".5" and "1e" fail here.
    bool parseNumber()
    {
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
        return true;
    }

    std::string_view text_;
    std::vector<JsonFields::Field>& fields_;
    std::string& storage_;
    std::size_t at_ = 0;
};

} // namespace

namespace {

// The bytewise form of stopBytes's test, for the tail of a text and for other byte orders; 0x7f
// counts as plain.
bool isPlain(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// The high bit set in each of eight bytes (read little-endian) that ends or
// escapes a plain run: a control character, a byte of 0x80 or more, a quote
// or a backslash. Exact for the first such byte; bytes after it may be marked
// too. Most of a history line is plain text, looked at a word at a time.
std::uint64_t stopBytes(std::uint64_t word)
{
    constexpr std::uint64_t ONES = 0x0101010101010101;
    constexpr std::uint64_t HIGHS = 0x8080808080808080;
    // Subtracting one borrows through a zero byte and ~x drops bytes whose high bit was already
    // set; XOR with a repeated quote or backslash turns that character into zero.
    const auto zeroBytes = [](std::uint64_t x) { return (x - ONES) & ~x & HIGHS; };
    // Subtracting 0x20 borrows out of control bytes; & ~word leaves out bytes already marked by
    // their own high bit.
    const std::uint64_t control = (word - ONES * 0x20) & ~word & HIGHS;
    return (word & HIGHS) | control | zeroBytes(word ^ (ONES * '"')) | zeroBytes(word ^ (ONES * '\\'));
}

} // namespace

std::size_t plainRunLength(std::string_view text)
{
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word = 0;
        while (at + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + at, sizeof word);
            if (const std::uint64_t stops = stopBytes(word))
                return at + std::size_t(std::countr_zero(stops) / 8);
            at += sizeof word;
        }
    }
    while (at < text.size() && isPlain(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // A run that needs no escape goes in whole.
        std::size_t plain = i;
        while (plain < text.size() && text[plain] >= 0x20 && text[plain] < 0x7f && text[plain] != '"'
               && text[plain] != '\\')
            ++plain;
        out.append(text, i, plain - i);
        if (plain == text.size())
            break;
        i = plain;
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
            // A lone 0xe9 byte comes out as C3 A9.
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
    text_ = text;
    lastFound_ = 0;
    if (Parser(text, fields_, storage_).parseDocument()) {
        lastFound_ = fields_.empty() ? 0 : fields_.size() - 1;
        return true;
    }
    // With no fields left, every lookup after a failed parse returns none.
    fields_.clear();
    return false;
}

std::string_view JsonFields::keyOf(const Field& field) const
{
    return (field.keyStored ? std::string_view(storage_) : text_).substr(field.keyAt, field.keySize);
}

std::string_view JsonFields::valueOf(const Field& field) const
{
    return (field.valueStored ? std::string_view(storage_) : text_).substr(field.valueAt, field.valueSize);
}

// Whether the field's key, after those of the members around it joined by
// dots, spells the path.
bool JsonFields::hasPath(std::uint32_t field, std::string_view path) const
{
    // Peels the key and the dot before it off the end of the path at each level: values.A.flowRate
    // loses flowRate, then A, and the top member must equal values.
    for (;;) {
        const Field& member = fields_[field];
        const std::string_view key = keyOf(member);
        if (member.parent == TOP)
            return path == key;
        // This also turns down a hash collision and a key that only ends alike, such as Rate
        // against flowRate.
        if (path.size() <= key.size() || !path.ends_with(key) || path[path.size() - key.size() - 1] != '.')
            return false;
        path.remove_suffix(key.size() + 1);
        field = member.parent;
    }
}

const JsonFields::Field* JsonFields::find(JsonPath path) const
{
    // Members are mostly looked up in the order they were written, the chain's
    // "prev" (the last) first: the search starts where the last one was found.
    const std::size_t count = fields_.size();
    // i wraps to 0 after the last field, so each field is tried once, starting where the last
    // lookup hit.
    for (std::size_t n = 0, i = lastFound_; n < count; ++n, i = i + 1 == count ? 0 : i + 1) {
        const Field& field = fields_[i];
        // The hash comparison settles most fields at once; objects and arrays are never returned.
        if (field.pathHash == path.hash() && field.kind != Kind::Object && field.kind != Kind::Array
            && hasPath(std::uint32_t(i), path.text())) {
            // Kept so that the next member in written order is found within a step.
            lastFound_ = i;
            return &field;
        }
    }
    return nullptr;
}

std::optional<std::string> JsonFields::text(JsonPath path) const
{
    const auto value = view(path);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<std::string_view> JsonFields::view(JsonPath path) const
{
    const Field* field = find(path);
    if (field == nullptr || field->kind != Kind::String)
        return std::nullopt;
    return valueOf(*field);
}

std::optional<double> JsonFields::number(JsonPath path) const
{
    const Field* field = find(path);
    if (field == nullptr || field->kind != Kind::Number)
        return std::nullopt;
    const std::string_view text = valueOf(*field);
    double value = 0;
    // The text passed parseNumber; a value too large for a double, such as 1e400, leaves value at
    // 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::optional<bool> JsonFields::flag(JsonPath path) const
{
    const Field* field = find(path);
    if (field == nullptr || field->kind != Kind::Bool)
        return std::nullopt;
    return valueOf(*field) == "true";
}
