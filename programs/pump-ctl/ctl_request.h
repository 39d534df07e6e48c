#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What pump-ctl sends and makes of the answer.

// The request line for a command and its arguments, each a string.
std::string requestLine(const std::vector<std::string>& command, int requestId);

// A reply to request requestId: whether it succeeded, what to print on standard
// output (the data, indented; nothing for none) and the error text. Nothing for
// a line that is no reply to it (an event, another request's reply).
struct CtlReply {
    bool success = false;
    std::string output;
    std::string error;
};
std::optional<CtlReply> replyTo(std::string_view line, int requestId);
