#pragma once

#include <functional>
#include <optional>
#include <string>

#include "channel.h"
#include "control_protocol.h"

class Session;

// The control socket's commands: each ends in the session's own command, the
// one the window's buttons and fields call, and its result is the reply. A
// refusal goes back in the reply only. "subscribe" belongs to the connection
// and is not among them.
class ControlCommands {
public:
    using Json = ControlProtocol::Json;

    struct Result {
        std::optional<std::string> error;  // none on success
        Json data;
    };

    ControlCommands(Session& session, std::function<std::string()> portName);

    Result execute(const std::string& name, const Json& args);

private:
    Result getState(const Json& args) const;
    Result set(const Json& args);
    Result load(const Json& args);
    Result save(const Json& args);

    Session& session_;
    std::function<std::string()> portName_;
};

// The running sequence as get_state tells it: its path, the current step's
// number, its state and the operator's text; null when none runs.
ControlProtocol::Json sequenceState(const Session& session);

// A channel's eight values as its controls show them, by their names.
ControlProtocol::Json shownValues(const Session& session, Channel channel);
