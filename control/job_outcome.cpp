#include "job_outcome.h"

#include <algorithm>
#include <array>
#include <utility>

#include "job_report.h"

std::string jobOutcome(const std::vector<std::string>& jobMessages)
{
    auto shown = [&](auto matches) { return std::ranges::any_of(jobMessages, matches); };
    auto endsWith = [](std::string_view end) {
        return [end](const std::string& text) { return text.ends_with(end); };
    };
    // The worst of what was shown names the end: a line lost or a stop not
    // confirmed outweighs what happened before.
    const std::array<std::pair<std::string_view, const char*>, 5> outcomes = {{
        {NOT_CONNECTED_TEXT, "not_connected"},
        {STOP_NOT_CONFIRMED_MESSAGE, "stop_not_confirmed"},
        {TERMINATED_TEXT, "stopped"},
        {"Far Limit Reached", "far_limit"},
        {COMPLETED_TEXT, "completed"},
    }};
    for (const auto& [text, outcome] : outcomes) {
        if (shown(endsWith(text)))
            return outcome;
    }
    return "ended";
}

const char* jobName(JobKind kind) { return kind == JobKind::Run ? "run" : "home"; }
