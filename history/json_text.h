#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Appends a JSON string literal: quotes, backslashes and control characters
// escaped; bytes that are not valid UTF-8 become the Latin-1 character of the
// byte, so the text stays valid JSON whatever it held.
void appendJsonString(std::string& out, std::string_view text);
// The shortest text that reads back as the same double; null when not finite.
void appendJsonNumber(std::string& out, double number);

// The length of the run at the start of the text that a JSON string holds as
// it is: no quote, backslash, control character or byte of 0x80 or more.
std::size_t plainRunLength(std::string_view text);

// FNV-1a, continued over more text: the hash of a member's path is that of
// its parent's path continued over "." and its key, as if taken of the whole.
constexpr std::uint32_t FNV_BASIS = 2166136261u;
constexpr std::uint32_t continueHash(std::uint32_t hash, std::string_view text)
{
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// A member's path, "values.A.flowRate", with its hash worked out when the
// program is compiled: a lookup then compares one number per member.
class JsonPath {
public:
    consteval JsonPath(const char* text) : text_(text), hash_(continueHash(FNV_BASIS, text_)) {}
    std::string_view text() const { return text_; }
    std::uint32_t hash() const { return hash_; }

private:
    std::string_view text_;
    std::uint32_t hash_;
};

// The scalar members of one JSON object, found by their path:
// "values.A.flowRate", "plans.B" (for a null), "list.0" for an array's first
// element. A string's value is its unescaped text; any other value is its JSON
// text ("12.5", "true", "null"). Paths and values are views of the parsed text
// wherever it needs no unescaping: they stay valid while that text does.
class JsonFields {
public:
    enum class Kind { String, Number, Bool, Null, Object, Array };
    static constexpr std::uint32_t TOP = 0xffffffff;  // no enclosing member
    // A member: its key and value lie in the parsed text, or in the storage
    // when they were unescaped (an array element's key is its index).
    struct Field {
        std::uint32_t pathHash;  // of its whole path: a lookup compares this first
        std::uint32_t parent;    // the enclosing object's or array's field, or TOP
        std::uint32_t keyAt;
        std::uint32_t keySize;
        std::uint32_t valueAt;
        std::uint32_t valueSize;
        Kind kind;
        bool keyStored;
        bool valueStored;
    };

    // Parses one complete JSON object (RFC 8259, nothing before or after it);
    // false for anything else.
    bool parse(std::string_view text);
    // The text parsed last.
    std::string_view document() const { return text_; }

    // The scalar member at the path.
    const Field* find(JsonPath path) const;
    // The member's text when it is a string.
    std::optional<std::string> text(JsonPath path) const;
    // The same without a copy: valid while the parsed text is, and until the
    // next parse.
    std::optional<std::string_view> view(JsonPath path) const;
    std::optional<double> number(JsonPath path) const;
    std::optional<bool> flag(JsonPath path) const;

private:
    bool hasPath(std::uint32_t field, std::string_view path) const;
    std::string_view keyOf(const Field& field) const;
    std::string_view valueOf(const Field& field) const;

    std::string_view text_;
    // Kept from line to line with their capacity: a line then costs no
    // allocation.
    std::vector<Field> fields_;
    std::string storage_;  // unescaped keys and strings, array indexes
    mutable std::size_t lastFound_ = 0;  // where find starts
};
