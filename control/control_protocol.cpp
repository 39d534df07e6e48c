/*
 * Parses one request line into its id, name and arguments, and builds reply and event lines as
 * compact JSON, each ended by a newline. A reply carries the request's id only when the request
 * had one.
 */
#include "control_protocol.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace ControlProtocol {

namespace {

QByteArray lineOf(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject replyTo(const QJsonValue& id)
{
    QJsonObject reply;
    // Only an absent key is left out; a "request_id" of null is echoed as null. A line that fails
    // to parse keeps the id undefined, so its error reply has no id.
    if (!id.isUndefined())
        reply.insert(QStringLiteral("request_id"), id);
    return reply;
}

} // namespace

Request parseRequest(const QByteArray& line)
{
    Request request;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        request.error = QStringLiteral("malformed JSON: ") + parseError.errorString();
        return request;
    }
    // For a document that is not an object, object() is empty, so the id stays undefined and the
    // shape check below refuses the line.
    const QJsonObject object = document.object();
    request.id = object.value(QStringLiteral("request_id"));
    const QJsonValue command = object.value(QStringLiteral("command"));
    if (!document.isObject() || !command.isArray() || command.toArray().isEmpty()
        || !command.toArray().first().isString()) {
        request.error = QStringLiteral("not a request: expected {\"command\": [\"NAME\", ...]}");
        return request;
    }
    request.args = command.toArray();
    // takeAt(0) removes the name, so args holds only the arguments: ["set", "A"] gives name "set"
    // and args ["A"].
    request.name = request.args.takeAt(0).toString();
    return request;
}

QByteArray successLine(const QJsonValue& id, const QJsonValue& data)
{
    QJsonObject reply = replyTo(id);
    reply.insert(QStringLiteral("error"), QLatin1String(SUCCESS));
    reply.insert(QStringLiteral("data"), data);
    return lineOf(reply);
}

QByteArray errorLine(const QJsonValue& id, const QString& error)
{
    QJsonObject reply = replyTo(id);
    reply.insert(QStringLiteral("error"), error);
    return lineOf(reply);
}

QByteArray eventLine(const QString& name, QJsonObject fields)
{
    // This overwrites any "event" key already in the fields.
    fields.insert(QStringLiteral("event"), name);
    return lineOf(fields);
}

} // namespace ControlProtocol
