#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// What pump-ctl sends and makes of the answer.

// The request line for a command and its arguments, each a string.
QByteArray requestLine(const QStringList& command, int requestId);

// A reply to request requestId: whether it succeeded, what to print on standard
// output (the data, indented; nothing for none) and the error text. Nothing for
// a line that is no reply to it (an event, another request's reply).
struct CtlReply {
    bool success = false;
    QByteArray output;
    QString error;
};
std::optional<CtlReply> replyTo(const QByteArray& line, int requestId);
