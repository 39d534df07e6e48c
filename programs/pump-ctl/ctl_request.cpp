#include "ctl_request.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// As the console wrote it; text that is no UTF-8 is shown with replacement marks.
std::string shown(const Json& data, int indent)
{
    return data.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::string requestLine(const std::vector<std::string>& command, int requestId)
{
    Json request = Json::object();
    request["command"] = command;
    request["request_id"] = requestId;
    return shown(request, -1) + '\n';
}

std::optional<CtlReply> replyTo(std::string_view line, int requestId)
{
    const Json reply = Json::parse(line, nullptr, false);
    if (!reply.is_object() || reply.contains("event"))
        return std::nullopt;
    const auto error = reply.find("error");
    if (error == reply.end() || !error->is_string())
        return std::nullopt;
    // A line the console sends before reading the request (a 17th client) has no id.
    if (const auto id = reply.find("request_id"); id != reply.end() && *id != requestId)
        return std::nullopt;
    CtlReply result;
    result.error = error->get<std::string>();
    result.success = result.error == "success";
    if (!result.success)
        return result;
    if (const auto data = reply.find("data"); data != reply.end() && !data->is_null())
        result.output = shown(*data, data->is_structured() ? 4 : -1) + '\n';
    return result;
}
