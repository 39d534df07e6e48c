// TEMP: stand-ins until the dosing and link work is merged.
#include "countdown_clock.h"
#include "dosing_state.h"
#include "job_flags.h"
#include "job_runner.h"
#include "record_exchange.h"
#include "run_plan.h"

void tick(DosingState&, int, RecordExchange& c) { c.readControls(); c.writeControls(); }
void previewRemainingTime(DosingState&, Channel, RecordExchange&) {}
void changeTargetMode(DosingState&, Channel, RecordExchange&) {}
RunVerdict planRun(DosingState&, JobFlags&, RecordExchange&) { return {std::string("stub")}; }
void selectSyringe(DosingState&, Channel, RecordExchange&) {}
JobRunner::JobRunner(JobFlags& f, JobConsole& c, JobThread& t) : flags_(f), console_(c), thread_(t) {}
void JobRunner::startRunJob(const std::array<RunPlan, 2>&) { flags_.runActive = true; }
void JobRunner::startHomeJob() { flags_.homeActive = true; }
std::optional<std::string> homeCommand(JobFlags&, const DosingState&, JobRunner&) { return std::nullopt; }
void stopCommand(JobFlags& f) { if (f.jobActive()) f.stopRequested = true; }
