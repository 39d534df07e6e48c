// TEMP: stand-ins until the link work is merged.
#include "dosing_state.h"
#include "job_flags.h"
#include "job_runner.h"

JobRunner::JobRunner(JobFlags& f, JobConsole& c, JobThread& t) : flags_(f), console_(c), thread_(t) {}
void JobRunner::startRunJob(const std::array<RunPlan, 2>&) { flags_.runActive = true; thread_.post([](PumpPort&) {}); }
void JobRunner::startHomeJob() { flags_.homeActive = true; thread_.post([](PumpPort&) {}); }
// Clears any stop request first, even when refusing. While a job is active it returns the refusal
// text; otherwise it starts the home job and returns nullopt.
std::optional<std::string> homeCommand(JobFlags& f, const DosingState&, JobRunner& r)
{
    f.stopRequested = false;
    if (f.jobActive()) return std::string("One Program Already Running");
    r.startHomeJob();
    return std::nullopt;
}
// A stop request is raised only while runActive or homeActive makes jobActive() true. With no job
// it is ignored.
void stopCommand(JobFlags& f) { if (f.jobActive()) f.stopRequested = true; }
