#pragma once

#include <optional>
#include <string>

#include "history_file.h"

// Appends history records through a helper process (pump-history
// --append-to FILE), so that a program killed while it writes never cuts a
// line: Linux can stop a write that spans pages of the file when SIGKILL comes,
// but the helper is a process of its own, in a session of its own. It writes
// every record it received whole, then ends when the program's end of the
// socket closes. Records go over a socket as "LENGTH\n" and the bytes; each
// answer is "ok\n" or "error\tPATH\tREASON\n".
class AppendHelper {
public:
    // Starts the helper; nothing when it cannot be started.
    static std::optional<AppendHelper> start(const std::string& program, const std::string& path);
    AppendHelper(AppendHelper&& other) noexcept;
    AppendHelper& operator=(AppendHelper&&) = delete;
    ~AppendHelper();

    // The helper's answer for the record; nothing when the helper is gone.
    std::optional<std::optional<HistoryWriteError>> append(const std::string& recordText);

private:
    AppendHelper(int socket, int pid) : socket_(socket), pid_(pid) {}

    int socket_ = -1;
    int pid_ = -1;
};

// The helper's side: appends each record that comes whole on `in` to the file
// and answers on `out`, until `in` ends.
void serveAppends(int in, int out, const std::string& path);

// pump-history beside the running program, where the helper is looked for.
std::string helperBesideThisProgram();
