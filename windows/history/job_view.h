#pragma once

#include <QDateTime>
#include <QPointF>
#include <QString>

#include <array>
#include <vector>

// What the history window shows of one channel of one job. Seconds count from
// the job's start, volumes are in microlitres.
struct ChannelView {
    bool used = false;
    double fromSeconds = 0;   // when the channel began to move
    double movedSeconds = 0;  // how long it moved: to its end, its last known moment, or now
    double microlitres = 0;   // as recorded, or delivered so far while the job runs
    double plannedSeconds = 0;
    double plannedMicrolitres = 0;  // what the whole planned duration delivers
    bool lowerBound = false;        // the pump may have moved more
    bool millilitres = false;       // the channel's flow unit is in ml
    // A sequence's channel has no line of its own (its steps have theirs):
    // its volume over all its steps, in words, or empty.
    QString total{};
    // A sequence's channel: its line through its steps, each step's start and
    // end of motion as (seconds since the sequence's start, microlitres
    // delivered by then); flat where it waited. Empty for a run.
    std::vector<QPointF> stepCorners{};
};

enum class JobState { Running, Ended, Interrupted };

struct JobEventView {
    QDateTime time;
    QString text;
};

// One job of the run history as the chart and the timeline show it.
struct JobView {
    QString id;
    QDateTime start;
    QString outcome;
    JobState state = JobState::Ended;
    std::array<ChannelView, 2> channels;
    std::vector<JobEventView> events;
};
