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

// The scalar members of one JSON object, flattened: "values.A.flowRate",
// "plans.B" (for a null) and so on. A string's value is its unescaped text; any
// other value is its JSON text ("12.5", "true", "null").
class JsonFields {
public:
    enum class Kind { String, Number, Bool, Null };
    // Where the field's path and value lie in the storage.
    struct Field {
        std::uint32_t pathAt;
        std::uint32_t pathSize;
        std::uint32_t valueAt;
        std::uint32_t valueSize;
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
    std::size_t size() const { return fields_.size(); }

private:
    std::string_view pathOf(const Field& field) const;
    std::string_view valueOf(const Field& field) const;

    // Kept from line to line with their capacity: a line then costs no
    // allocation.
    std::vector<Field> fields_;
    std::string storage_;  // each field's path, then its value
    std::string path_;     // the parser's working space
    std::string key_;
    mutable std::size_t lastFound_ = 0;  // where find starts
};
