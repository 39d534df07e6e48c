/*
 * Gives each job a random id and turns each JobHistory call into one record queued on the writer,
 * stamped with the time of that call. The constructor queues the start line, so it precedes every
 * other line of the job.
 */
#include "job_history.h"

#include <random>

#include "history_writer.h"

std::string newJobId()
{
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device source;
    std::string id;
    for (int i = 0; i < 2; ++i) {
        // Two 32-bit draws, each written from its top nibble down as eight digits, give the 16
        // digits; a draw of 0x1a2b3c4d adds "1a2b3c4d".
        const std::uint32_t bits = source();
        for (int shift = 28; shift >= 0; shift -= 4)
            id += HEX[(bits >> shift) & 0xf];
    }
    return id;
}

template <typename Body>
void JobHistory::record(Body body)
{
    // The time is taken at the call, so the line tells when the job did it, not when the disk was
    // written.
    writer_.enqueue({job_, std::chrono::system_clock::now(), std::move(body)});
}

JobHistory::JobHistory(HistoryWriter& writer, JobStart start) : writer_(writer), job_(newJobId())
{
    record(std::move(start));
}

void JobHistory::status(Channel channel, std::string text)
{
    record(JobStatus{channel, std::move(text)});
}

void JobHistory::moving(Channel channel)
{
    record(JobMotion{channel});
}

void JobHistory::stillMoving(Channel channel)
{
    record(JobProgress{channel});
}

void JobHistory::message(std::string text)
{
    record(JobMessage{std::move(text)});
}

void JobHistory::step(std::string number, StepState state, std::optional<std::string> text)
{
    record(JobStep{std::move(number), state, std::move(text)});
}

void JobHistory::end(JobEnd end)
{
    record(std::move(end));
}
