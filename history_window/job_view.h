#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// What the history window shows of one channel of one job.
struct ChannelView {
    bool used = false;
    double flowMicrolitresPerSecond = 0;  // as the operator set it
    double stepRatio = 1;                 // the rate the pump really steps at, relative to the flow
    double durationSeconds = 0;           // the plan's duration: the channel never moves longer
    QDateTime movingFrom;                 // the start command's send; invalid when unknown
    std::optional<double> microlitres;    // what the history recorded; nothing while the job runs
    bool lowerBound = false;              // the pump may have moved more
    double movedSeconds = 0;              // up to the recorded end or the last known moment
    bool millilitres = false;             // the channel's flow unit is in ml
};

enum class JobState { Running, Ended, Interrupted };

struct JobEventView {
    QDateTime time;
    QString text;
};

// One job of the run history, as its table row, timeline and chart show it.
struct JobView {
    QString id;
    QDateTime start;
    QString source;
    QString user;
    QString program;
    QString outcome;
    JobState state = JobState::Ended;
    std::array<ChannelView, 2> channels;
    std::vector<JobEventView> events;
};
