#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "console_observer.h"
#include "pump_channel_settings.h"
#include "run_plan.h"

class PumpConsoleDialog;

// Follows what the console shows and tells it as event lines: status lines,
// remaining times, the fields, a job's messages, its start and its end. Value
// changes are compared once the console's current reaction is done, so a
// reaction that writes the controls several times gives one event; a message or
// a job's start or end first tells the changes before it, so events keep the
// order in which the screen showed them.
class ConsoleWatch : public QObject, public ConsoleObserver {
public:
    explicit ConsoleWatch(PumpConsoleDialog& console);
    ~ConsoleWatch() override;

    // Receives every event line.
    void setPublisher(std::function<void(const QByteArray& line)> publish);

    QString status(Channel channel) const;

    void statusShown(Channel channel, const std::string& text) override;
    void controlsChanged() override;
    void messageShown(const std::string& text) override;
    void jobStarted(JobKind kind) override;
    void jobEnded(JobKind kind, const JobResult& result) override;

private:
    void watchControls();
    void compare();
    void publish(const QString& name, const QJsonObject& fields);

    PumpConsoleDialog& console_;
    std::function<void(const QByteArray&)> publish_;
    QTimer compareSoon_;
    std::array<QJsonObject, 2> values_;
    std::array<QString, 2> remaining_;
    std::array<QString, 2> status_;
    // The channels' settings and plans as the job started with them.
    std::array<PumpChannelSettings, 2> jobRecords_;
    std::array<RunPlan, 2> jobPlans_{};
};
