#pragma once

#include <gtest/gtest.h>

#include <string>

#include "history_reader.h"

// The run history read to its end: every line whole and chained, so any bad
// line, a torn last one too, fails the test.
inline HistoryReader readWholeHistory(const std::string& path)
{
    HistoryReader reader;
    EXPECT_FALSE(reader.readFile(path));
    reader.finish();
    for (const BadLine& bad : reader.badLines())
        ADD_FAILURE() << bad.text();
    return reader;
}

// Every job kept its start line, and a job whose end line is missing (its
// program was killed) tells only lower bounds of what it dispensed. The number
// of such jobs.
inline int expectInterruptedJobsBounded(HistoryReader& reader)
{
    int interrupted = 0;
    for (const JobSummary& job : reader.jobs()) {
        EXPECT_TRUE(job.hasStart) << job.job;
        if (!job.interrupted())
            continue;
        ++interrupted;
        for (const auto& dose : job.dispensed) {
            if (dose) {
                EXPECT_TRUE(dose->lowerBound) << job.job;
            }
        }
    }
    return interrupted;
}
