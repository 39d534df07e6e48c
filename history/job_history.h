#pragma once

#include <string>

#include "history_record.h"

class HistoryWriter;

// A fresh job id: 16 random lowercase hexadecimal digits.
std::string newJobId();

// The history of one job (a RUN, a HOME or a sequence) as it happens: each
// call stamps the current time and queues one line on the writer, so the
// calling thread (the job's) never waits on the disk. Start on construction;
// call end() once.
class JobHistory {
public:
    JobHistory(HistoryWriter& writer, JobStart start);

    const std::string& job() const { return job_; }
    void status(Channel channel, std::string text);
    // Just after the start command's send: the channel moves from here.
    void moving(Channel channel);
    // The channel still moves.
    void stillMoving(Channel channel);
    void message(std::string text);
    // A sequence's step did something; an operator step that waits has its text.
    void step(std::string number, StepState state, std::optional<std::string> text = std::nullopt);
    void end(JobEnd end);

private:
    template <typename Body>
    void record(Body body);

    HistoryWriter& writer_;
    std::string job_;
};
