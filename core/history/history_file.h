#pragma once

#include <optional>
#include <string>

// `$XDG_DATA_HOME/Dode Dezezivo Zoru/history.jsonl`, with `~/.local/share` where
// XDG_DATA_HOME is unset or not an absolute path.
std::string defaultHistoryPath();

// Why a line could not be written: the file and the system's text.
struct HistoryWriteError {
    std::string path;
    std::string reason;

    // "Could not write the run history", the path and the reason, one a line.
    std::string text() const;
};

// The record's line (without its line end): the record with the SHA-256 of the
// line before as its "prev".
std::string historyLine(const std::string& recordText, const std::string& prevHash);

// Appends one record to the history file, making its folder (mode 0700) and the
// file when missing. Under an exclusive lock from reading the last line to the
// write, the record gets the SHA-256 of the last whole line as its "prev" and
// goes in with one write on an O_APPEND descriptor, then fdatasync. A last line
// without its line end (a write cut by a power loss) is ended first, in the
// same write, and the new line chains past it. A line that does not fit (the
// file-size limit, a full disk) is not written at all. Nothing on success.
std::optional<HistoryWriteError> appendHistoryRecord(const std::string& path, const std::string& recordText);
