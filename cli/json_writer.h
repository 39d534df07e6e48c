#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes one JSON value on one line, members in the order they are added. The
// caller nests begin/end calls correctly; keys and strings are escaped.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The key of the next member of the open object.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(int number) { return value(std::int64_t{number}); }
    JsonWriter& value(std::uint32_t number) { return value(std::int64_t{number}); }
    // Shortest text that reads back as the same double; null when not finite.
    JsonWriter& value(double number);
    JsonWriter& value(bool flag);

    const std::string& text() const { return text_; }

private:
    void separate();

    std::string text_;
    bool first_ = true;
};

// A JSON string literal. Control characters become escapes; bytes that are not
// part of valid UTF-8 are taken as Latin-1 characters, so any text stays valid JSON.
std::string jsonString(std::string_view text);
