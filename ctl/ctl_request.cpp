/*
 * Builds the one-line JSON request for a command and picks out its reply from the lines the
 * console sends. A reply counts only when its string "error" field is present and, if it carries
 * an id, the id matches. Data is rendered for standard output.
 */
#include "ctl_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray requestLine(const QStringList& command, int requestId)
{
    const QJsonObject request{{"command", QJsonArray::fromStringList(command)}, {"request_id", requestId}};
    // Compact JSON plus a newline keeps each request on one line.
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<CtlReply> replyTo(const QByteArray& line, int requestId)
{
    const QJsonObject reply = QJsonDocument::fromJson(line).object();
    const QJsonValue error = reply.value(QStringLiteral("error"));
    // Event lines, and lines without a string error field, are not replies.
    if (reply.contains(QStringLiteral("event")) || !error.isString())
        return std::nullopt;
    // A line the console sends before reading the request (a 17th client) has no id.
    const QJsonValue id = reply.value(QStringLiteral("request_id"));
    // A non-integer id reads as -1 and so never matches a valid request id.
    if (!id.isUndefined() && id.toInt(-1) != requestId)
        return std::nullopt;
    CtlReply result;
    result.success = error.toString() == QLatin1String("success");
    if (!result.success) {
        result.error = error.toString();
        return result;
    }
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isObject())
        result.output = QJsonDocument(data.toObject()).toJson(QJsonDocument::Indented);
    else if (data.isArray())
        result.output = QJsonDocument(data.toArray()).toJson(QJsonDocument::Indented);
    else if (!data.isNull() && !data.isUndefined())
        result.output = QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + '\n';
    return result;
}
