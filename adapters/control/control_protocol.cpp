/*
 * Builds and parses the control socket's JSON Lines: parseRequest turns one line into a Request
 * whose error field carries the reason for a rejection, and the line builders turn ordered JSON
 * objects into single lines ending in a newline.
 */
#include "control_protocol.h"

namespace ControlProtocol {

namespace {

std::string lineOf(const Json& object)
{
    // Text that is not UTF-8 (a file name) goes out with U+FFFD in its place.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

Json replyTo(const std::optional<Json>& id)
{
    Json reply = Json::object();
    if (id)
        reply["request_id"] = *id;
    return reply;
}

bool isRequestId(const Json& id)
{
    // Example: -5 and 9223372036854775807 pass, 9223372036854775808 fails as unsigned above
    // INT64_MAX; 1.5 and "7" fail.
    if (id.is_number_integer() && !id.is_number_unsigned())
        return true;
    return id.is_number_unsigned() && id.get<std::uint64_t>() <= std::uint64_t(INT64_MAX);
}

} // namespace

Request parseRequest(std::string_view line)
{
    Request request;
    Json object;
    try {
        object = Json::parse(line);
    } catch (const Json::parse_error& error) {
        request.error = std::string("malformed JSON: ") + error.what();
        return request;
    }
    if (object.is_object() && object.contains("request_id")) {
        // The id is checked before the command, so a bad id gets its own error and none is echoed.
        if (!isRequestId(object["request_id"])) {
            request.error = "request_id must be a whole number of at most 64 bits";
            return request;
        }
        request.id = object["request_id"];
    }
    const auto command = object.is_object() ? object.find("command") : object.end();
    if (command == object.end() || !command->is_array() || command->empty() || !command->front().is_string()) {
        request.error = R"(not a request: expected {"command": ["NAME", ...]})";
        return request;
    }
    request.name = command->front().get<std::string>();
    // Everything after the name; ["run"] yields an empty array.
    request.args = Json(command->begin() + 1, command->end());
    return request;
}

std::string successLine(const std::optional<Json>& id, const Json& data)
{
    Json reply = replyTo(id);
    reply["error"] = SUCCESS;
    reply["data"] = data;
    return lineOf(reply);
}

std::string errorLine(const std::optional<Json>& id, const std::string& error)
{
    Json reply = replyTo(id);
    reply["error"] = error;
    return lineOf(reply);
}

std::string eventLine(const std::string& name, Json fields)
{
    Json event = Json::object();
    event["event"] = name;
    // A field named "event" would overwrite the event's name.
    event.update(fields);
    return lineOf(event);
}

} // namespace ControlProtocol
