#pragma once

#include <optional>
#include <string>

// Where the console's control socket lives: $XDG_RUNTIME_DIR/pump-console/control,
// or /tmp/pump-console-<uid>/control where XDG_RUNTIME_DIR is unset. Only the
// account that runs the console can reach it: the folder is 0700, the socket 0600.
namespace ControlSocketPlace {

inline constexpr const char* SOCKET_NAME = "control";

// The folder and the socket's path for this account.
std::string folder();
std::string socketPath();

// Makes the folder (0700) where missing. A folder that is not a real folder of
// this account (a link, another owner) is refused: its reason. A folder of this
// account with wider permissions is narrowed to 0700.
std::optional<std::string> prepareFolder(const std::string& folder);

} // namespace ControlSocketPlace
