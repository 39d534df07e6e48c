#include "job_watch.h"

#include "console_job_bridge.h"
#include "job_flags.h"

JobWatch::JobWatch(JobQueue& jobs, const JobFlags& flags, ConsoleJobBridge& bridge)
    : jobs_(jobs), flags_(flags), bridge_(bridge)
{
}

// Console thread: the runner marks the job active before it posts it, so the
// flags tell which kind it is.
void JobWatch::post(std::function<void(PumpPort&)> job)
{
    const JobKind kind = flags_.runActive ? JobKind::Run : JobKind::Home;
    bridge_.jobStarted(kind);
    jobs_.post([job = std::move(job), kind, &bridge = bridge_](PumpPort& port) {
        job(port);
        bridge.jobEnded(kind);
    });
}

void JobWatch::wake() { jobs_.wake(); }
