/*
 * Formats a job's program for listings.
 */
#include "job_summary_text.h"

#include "history_reader.h"

std::string programText(const JobSummary& job)
{
    if (!job.hasStart)
        return "?";
    const auto& path = job.start->programPath;
    // Without a slash rfind gives npos; npos + 1 is 0, keeping the whole path.
    std::string text = path ? path->substr(path->rfind('/') + 1) : "(no file)";
    if (job.start->changedSinceLoad)
        text += '*';
    return text;
}
