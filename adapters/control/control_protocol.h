#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The control socket's JSON Lines, both ways. A request is
// {"command": ["NAME", args...], "request_id": N}; its reply is
// {"request_id": N, "error": "success", "data": ...} or {"request_id": N,
// "error": "TEXT"}; events are {"event": "NAME", ...}. Every line ends in "\n".
namespace ControlProtocol {

using Json = nlohmann::ordered_json;

inline constexpr const char* SUCCESS = "success";

struct Request {
    // A whole number within 64 bits, echoed exactly in the reply; none when
    // the request has none (or it is not such a number).
    std::optional<Json> id;
    std::string name;
    Json args = Json::array();
    std::string error;  // why the line is no request; empty for a request
};

Request parseRequest(std::string_view line);

std::string successLine(const std::optional<Json>& id, const Json& data);
std::string errorLine(const std::optional<Json>& id, const std::string& error);
std::string eventLine(const std::string& name, Json fields = Json::object());

} // namespace ControlProtocol
