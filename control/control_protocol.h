#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The control socket's JSON Lines, both ways. A request is
// {"command": ["NAME", args...], "request_id": N}; its reply is
// {"request_id": N, "error": "success", "data": ...} or {"request_id": N,
// "error": "TEXT"}; events are {"event": "NAME", ...}. Every line ends in "\n".
namespace ControlProtocol {

inline constexpr const char* SUCCESS = "success";

struct Request {
    QJsonValue id = QJsonValue::Undefined; // echoed in the reply; left out when absent
    QString name;
    QJsonArray args;
    QString error; // why the line is no request; empty for a request
};

Request parseRequest(const QByteArray& line);

QByteArray successLine(const QJsonValue& id, const QJsonValue& data);
QByteArray errorLine(const QJsonValue& id, const QString& error);
QByteArray eventLine(const QString& name, QJsonObject fields = {});

} // namespace ControlProtocol
