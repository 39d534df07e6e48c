#pragma once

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

// The scalar members of one JSON object, flattened: "values.A.flowRate",
// "plans.B" (for a null) and so on. A string's value is its unescaped text; any
// other value is its JSON text ("12.5", "true", "null").
class JsonFields {
public:
    enum class Kind { String, Number, Bool, Null };
    struct Field {
        std::string path;
        std::string value;
        Kind kind;
    };

    // Parses one complete JSON object (RFC 8259, nothing before or after it);
    // false for anything else.
    bool parse(std::string_view text);

    const Field* find(std::string_view path) const;
    // The member's text when it is a string.
    std::optional<std::string> text(std::string_view path) const;
    // The same without a copy: valid until the next parse.
    std::optional<std::string_view> view(std::string_view path) const;
    std::optional<double> number(std::string_view path) const;
    std::optional<bool> flag(std::string_view path) const;
    bool isNull(std::string_view path) const;
    std::size_t size() const { return count_; }

private:
    std::vector<Field> fields_;  // the first count_ hold this object's; the rest keep their storage
    std::size_t count_ = 0;
    std::string path_;  // the parser's, kept from line to line with their storage
    std::string key_;
};
