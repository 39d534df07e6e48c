#pragma once

#include <optional>
#include <string>
#include <string_view>

// The SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// The same into hex, whose buffer is kept: a reader that hashes every line
// then allocates nothing for it.
void sha256Hex(std::string_view bytes, std::string& hex);

// The SHA-256 of a file's bytes; nothing when it cannot be read.
std::optional<std::string> fileSha256(const std::string& path);

// What the first line of a history chains to.
inline const std::string NO_PREVIOUS_LINE(64, '0');
