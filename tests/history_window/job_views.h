/*
 * Builds JobView and ChannelView values by hand, so window tests need no history file. at parses
 * an ISO time with milliseconds. movedChannel fills one used channel with its flow, step ratio,
 * planned duration, moving start, moved seconds and volume. endedJob puts one or two such channels
 * into a job with a fixed source, user and program.
 */
#pragma once

#include <QDateTime>

#include "job_view.h"

// Small jobs for the window's tests. Times are UTC; channel A only unless a
// test adds B.
inline QDateTime at(const char* iso)
{
    // A string Qt cannot parse gives an invalid QDateTime, not an error.
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

inline ChannelView movedChannel(double flow, double ratio, double duration, const QDateTime& from, double moved,
                                double microlitres, bool lowerBound = false, bool millilitres = false)
{
    return ChannelView{.used = true,
                       .flowMicrolitresPerSecond = flow,
                       .stepRatio = ratio,
                       .durationSeconds = duration,
                       .movingFrom = from,
                       .microlitres = microlitres,
                       .lowerBound = lowerBound,
                       .movedSeconds = moved,
                       .millilitres = millilitres};
}

inline JobView endedJob(const char* id, const char* start, const char* outcome, ChannelView a, ChannelView b = {},
                        JobState state = JobState::Ended)
{
    JobView job;
    job.id = QString::fromLatin1(id);
    job.start = at(start);
    job.source = QStringLiteral("console");
    job.user = QStringLiteral("ada");
    job.program = QStringLiteral("/home/ada/programs/mix.txt");
    job.outcome = QString::fromLatin1(outcome);
    job.state = state;
    // Channel A is stored first and B second; b defaults to a value-initialized ChannelView.
    job.channels = {a, b};
    return job;
}
