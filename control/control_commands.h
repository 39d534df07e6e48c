#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <string>

class ConsoleProgramFiles;
class ConsoleWatch;
class PumpConsoleDialog;

// The control socket's commands, carried out on the console through the same
// code as the operator's hand: the same refusals, the same boxes on the screen
// (opened without waiting, see RequestMessages), the same change reactions. A
// box's text is the request's error. Console thread only. "subscribe" belongs
// to the connection and is not among them.
class ControlCommands {
public:
    struct Result {
        QString error; // empty on success
        QJsonValue data;
    };

    ControlCommands(PumpConsoleDialog& console, ConsoleProgramFiles& files, const ConsoleWatch& watch,
                    std::function<std::string()> portName);

    Result execute(const QString& name, const QJsonArray& args);

private:
    Result getState(const QJsonArray& args) const;
    Result set(const QJsonArray& args);
    Result load(const QJsonArray& args);
    Result save(const QJsonArray& args);
    Result press(int buttonId, const QJsonArray& args);
    Result dismiss(const QJsonArray& args);

    PumpConsoleDialog& console_;
    ConsoleProgramFiles& files_;
    const ConsoleWatch& watch_;
    std::function<std::string()> portName_;
};
