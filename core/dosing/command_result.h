#pragma once

#include <optional>
#include <string>

// How a command's refusal is shown to an operator at the screen: in the
// application's box (OK, warning icon, the program's name as caption) or in
// the console's notice (OK, no icon).
enum class RefusalBox { Application, Notice };

// What a command returns: nothing when it was carried out, else the refusal,
// in the words the operator is shown.
struct CommandResult {
    std::optional<std::string> refusal;
    RefusalBox box = RefusalBox::Application;
    // What a client of the control socket is told where it is less than the
    // box says: a refused sequence's fault, without the box's title and path.
    std::optional<std::string> clientRefusal;

    bool ok() const { return !refusal; }
    const std::string& refusalForClient() const { return clientRefusal ? *clientRefusal : *refusal; }
    static CommandResult done() { return {}; }
    static CommandResult refused(std::string text, RefusalBox box = RefusalBox::Application)
    {
        return {std::move(text), box, std::nullopt};
    }
};
