#pragma once

#include <optional>
#include <string>

// Whole-file access by path for the program file commands.
class ProgramFileStore {
public:
    // Nothing on success, else why the file could not be written.
    using WriteError = std::optional<std::string>;

    virtual ~ProgramFileStore() = default;

    // The file's bytes, or why they cannot be read: the system's text
    // ("Permission denied", "Is a directory"), or that the file is far larger
    // than any program.
    struct ReadResult {
        std::optional<std::string> bytes;
        std::string error;
    };

    virtual ReadResult readFile(const std::string& path) = 0;
    // Replaces the file with these bytes only when all of them were written; a
    // failed write leaves any earlier file as it was.
    virtual WriteError writeFile(const std::string& path, const std::string& bytes) = 0;
};
