// A sequence run on the session, its steps one after another on a simulated
// pump: doses, a wait, an operator step, a repeat; pause, resume and STOP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "gate.h"
#include "history_reader.h"
#include "history_recorder.h"
#include "history_writer.h"
#include "job_words.h"
#include "scratch_folder.h"
#include "session_rig.h"
#include "sha256_hex.h"

namespace {

using namespace std::chrono_literals;

// Two channels, a wait of 2 s, an operator step, then a repeat of 3.
const char* const SEQUENCE = R"({"sequence": 1, "name": "Wash then load",
 "channels": {"A": {"syringe size": "10ml", "diameter": "14.5"}, "B": {"syringe size": "5ml", "diameter": "12"}},
 "steps": [
  {"dose": {"A": {"flow rate": "1", "flow unit": "ml/min", "target mode": "T_Volume", "target value": "0.5", "target unit": "ml"},
            "B": {"flow rate": "100", "flow unit": "ul/min", "target mode": "Duration", "target value": "20", "target unit": "Second"}}},
  {"wait": "2"},
  {"operator": "Put a full syringe on channel A."},
  {"repeat": "3", "steps": [
    {"dose": {"A": {"flow rate": "2", "flow unit": "ml/min", "target mode": "T_Volume", "target value": "100", "target unit": "ul"}}}]}
 ]})";

struct SequenceRig : SessionRig {
    SequenceRig() { store.files["/s.sequence.json"] = SEQUENCE; }

    bool waitForStep(const std::string& step, const std::string& state)
    {
        return loop.runUntil([&] { return sequence() && sequence()->stepStates.size() > 0 && stepIs(step, state); });
    }
    const SequenceProgress* sequence() const { return session.sequence(); }
    bool stepIs(const std::string& step, const std::string& state) const
    {
        return sequence()->step().number == step && sequence()->stepStates[sequence()->current] == state;
    }
};

TEST(SequenceTest, RunsItsStepsInOrderAndWaitsForTheOperator)
{
    SequenceRig rig;
    ASSERT_TRUE(rig.session.runSequence("/s.sequence.json").ok());
    EXPECT_EQ(rig.session.job(), Session::Job::Sequence);
    EXPECT_EQ(rig.session.run().refusal, "One Program Already Running");
    EXPECT_EQ(rig.session.load("/s.sequence.json", true).refusal,
              "Please stop the running program before opening a program");

    ASSERT_TRUE(rig.waitForStep("2", "waiting"));
    EXPECT_EQ(rig.sequence()->stepStates[0], "done");
    EXPECT_FALSE(rig.log.has("message SyringePumpA Program Completed (waits)"));
    rig.loop.tick(Countdown::SequenceWait);
    EXPECT_EQ(rig.sequence()->waitLeft, 1u);
    rig.loop.tick(Countdown::SequenceWait);

    ASSERT_TRUE(rig.waitForStep("3", "waiting for the operator"));
    EXPECT_EQ(rig.sequence()->operatorText(), "Put a full syringe on channel A.");
    // Nothing moves it on but a resume.
    EXPECT_FALSE(rig.loop.runUntil([&] { return !rig.stepIs("3", "waiting for the operator"); }, 200ms));
    ASSERT_TRUE(rig.session.resume().ok());

    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.log.has("message Sequence completed (waits)"); }));
    for (const char* step : {"4.1 (pass 1 of 3)", "4.1 (pass 2 of 3)", "4.1 (pass 3 of 3)"})
        EXPECT_TRUE(rig.log.has(std::string("sequence ") + step + " done")) << step;
    EXPECT_LT(rig.log.indexOf("sequence_ended completed"), rig.log.indexOf("message Sequence completed (waits)"));
    // 0.5 ml, then 100 ul three times, on A; 20 s at 100 ul/min on B.
    EXPECT_NEAR(rig.sequence()->dispensed[0]->microlitres, 800, 800 * 0.001 + 1);
    EXPECT_NEAR(rig.sequence()->dispensed[1]->microlitres, 100.0 / 3, 0.1);
    ASSERT_TRUE(rig.session.dismiss().ok());
    ASSERT_TRUE(rig.waitFor("ready"));
    EXPECT_EQ(rig.session.job(), Session::Job::None);
    EXPECT_EQ(rig.session.sequence(), nullptr);
}

// Paused at a random moment of a dose and resumed, a T_Volume step delivers
// its target over all its parts, within the pump's rounding to whole seconds.
TEST(SequenceTest, PauseAndResumeDeliverTheWholeDose)
{
    const char* const given = std::getenv("PUMP_PAUSE_SEED");
    const unsigned seed = given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("seed %u (PUMP_PAUSE_SEED repeats it)\n", seed);
    std::mt19937 random(seed);
    for (int trial = 0; trial < 5; ++trial) {
        SequenceRig rig;
        // 30 s of channel A's first dose, paused somewhere in it.
        const auto at = std::chrono::milliseconds(std::uniform_int_distribution<int>(500, 29000)(random));
        Gate gate(rig.port, at);
        ASSERT_TRUE(rig.session.runSequence("/s.sequence.json").ok());
        auto reached = gate.reached();
        ASSERT_TRUE(rig.loop.runUntil([&] { return reached.wait_for(0s) == std::future_status::ready; }));
        ASSERT_TRUE(rig.session.pause().ok());
        gate.release();
        ASSERT_TRUE(rig.waitForStep("1", "paused")) << at.count() << " " << testing::PrintToString(rig.log.lines);
        EXPECT_FALSE(rig.log.has("message Program Terminated (waits)"));
        ASSERT_TRUE(rig.session.resume().ok());
        ASSERT_TRUE(rig.waitForStep("2", "waiting")) << at.count();
        // 0.5 ml at 1 ml/min: whole seconds of 16.7 ul each.
        EXPECT_NEAR(rig.sequence()->dispensed[0]->microlitres, 500, 500 * 0.001 + 1000.0 / 60) << at.count();
        rig.session.stop();
        ASSERT_TRUE(rig.waitFor("message Program Terminated (waits)"));
        rig.session.dismiss();
        ASSERT_TRUE(rig.waitFor("ready"));
    }
}

// A pause during a wait holds its clock; STOP ends the whole sequence as
// stopped, told before its box is dismissed.
TEST(SequenceTest, APausedWaitHoldsItsClockAndStopEndsTheSequence)
{
    SequenceRig rig;
    ASSERT_TRUE(rig.session.runSequence("/s.sequence.json").ok());
    ASSERT_TRUE(rig.waitForStep("2", "waiting"));
    rig.loop.tick(Countdown::SequenceWait);
    ASSERT_TRUE(rig.session.pause().ok());
    EXPECT_FALSE(rig.loop.counting(Countdown::SequenceWait));
    EXPECT_EQ(rig.sequence()->waitLeft, 1u);
    EXPECT_EQ(rig.session.pause().refusal, "The sequence is paused already.");
    ASSERT_TRUE(rig.session.resume().ok());
    EXPECT_TRUE(rig.loop.counting(Countdown::SequenceWait));
    rig.session.stop();
    ASSERT_TRUE(rig.waitFor("message Program Terminated (waits)"));
    EXPECT_LT(rig.log.indexOf("sequence_ended stopped"), rig.log.indexOf("message Program Terminated (waits)"));
    EXPECT_FALSE(rig.log.has("ready"));
    rig.session.dismiss();
    ASSERT_TRUE(rig.waitFor("ready"));
}

// The run history of a sequence: the sequence is a job of its own, with a
// line for each step's start and end and the operator's text, its box's
// message and its end with each channel's total; each dose step is a job that
// names the sequence and its step. While it waits for the operator it notes
// that it still does. The whole history checks out.
TEST(SequenceTest, ItsHistoryHoldsTheSequenceWithItsStepsUnderIt)
{
    ScratchFolder folder;
    const std::string path = folder.file("history.jsonl");
    SequenceRig rig;
    HistoryWriter writer(path, {}, "");
    HistoryRecorder recorder(rig.session, writer, {"console", "1", [] { return std::string("/dev/null"); }}, 10ms);
    ASSERT_TRUE(rig.session.runSequence("/s.sequence.json").ok());
    ASSERT_TRUE(rig.waitForStep("2", "waiting"));
    rig.loop.tick(Countdown::SequenceWait);
    rig.loop.tick(Countdown::SequenceWait);
    ASSERT_TRUE(rig.waitForStep("3", "waiting for the operator"));
    ASSERT_TRUE(rig.loop.runUntil([&] {
        writer.flush();
        return readAll(path).find(R"("step":"3","state":"still waiting")") != std::string::npos;
    }));
    ASSERT_TRUE(rig.session.resume().ok());
    ASSERT_TRUE(rig.waitFor("message Sequence completed (waits)"));
    ASSERT_TRUE(rig.session.dismiss().ok());
    ASSERT_TRUE(rig.waitFor("ready"));
    writer.flush();

    HistoryReader reader;
    ASSERT_EQ(reader.readFile(path), std::nullopt);
    reader.finish();
    for (const BadLine& bad : reader.badLines())
        ADD_FAILURE() << bad.text();
    const auto& jobs = reader.jobs();
    ASSERT_EQ(jobs.size(), 5u) << "the sequence and its four dose steps";
    const JobSummary& sequence = jobs[0];
    ASSERT_TRUE(sequence.hasStart);
    EXPECT_EQ(sequence.start->kind, "sequence");
    EXPECT_EQ(sequence.start->programPath, "/s.sequence.json");
    EXPECT_EQ(sequence.start->programSha256, sha256Hex(SEQUENCE));
    EXPECT_EQ(sequence.start->sequenceName, "Wash then load");
    EXPECT_EQ(sequence.start->sequenceSteps, 6);
    EXPECT_EQ(jobWords(jobFacts(sequence), sequence.lastMs()).outcome, "completed");
    // 0.5 ml, then 100 ul three times, on A; 20 s at 100 ul/min on B; each in
    // the flow unit of its channel's last dose.
    ASSERT_TRUE(sequence.dispensed[0] && sequence.dispensed[1]);
    EXPECT_NEAR(sequence.dispensed[0]->microlitres, 800, 800 * 0.001 + 1);
    EXPECT_NEAR(sequence.dispensed[1]->microlitres, 100.0 / 3, 0.1);
    EXPECT_FALSE(sequence.dispensed[0]->lowerBound);
    EXPECT_TRUE(jobWords(jobFacts(sequence), 0).channels[0].volume.ends_with(" ml"));
    EXPECT_TRUE(jobWords(jobFacts(sequence), 0).channels[1].volume.ends_with(" ul"));

    std::vector<std::string> timeline;
    for (const JobEvent& event : sequence.events)
        timeline.push_back(eventWords(event));
    const std::string pass = "step 4.1 (pass ";
    EXPECT_EQ(timeline, (std::vector<std::string>{
                            "step 1: running", "step 1: done", "step 2: waiting", "step 2: done",
                            "step 3: waiting for the operator", "operator: Put a full syringe on channel A.",
                            "step 3: done", pass + "1 of 3): running", pass + "1 of 3): done",
                            pass + "2 of 3): running", pass + "2 of 3): done", pass + "3 of 3): running",
                            pass + "3 of 3): done", "message: Sequence completed"}));

    const std::vector<std::string> steps{"1", "4.1 (pass 1 of 3)", "4.1 (pass 2 of 3)", "4.1 (pass 3 of 3)"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const JobSummary& step = jobs[i + 1];
        ASSERT_TRUE(step.start->inSequence) << i;
        EXPECT_EQ(*step.start->inSequence, (SequencePlace{sequence.job, steps[i]}));
        EXPECT_EQ(step.sequence, 0u);
        EXPECT_EQ(step.start->programPath, "/s.sequence.json");
        EXPECT_EQ(step.outcome, "completed") << i;
    }
}

// A file with a fault refuses the sequence whole: nothing is sent.
TEST(SequenceTest, AFaultRefusesItWithNothingSent)
{
    SequenceRig rig;
    rig.store.files["/bad.sequence.json"] = R"({"sequence": 1, "steps": []})";
    EXPECT_EQ(rig.session.runSequence("/bad.sequence.json").refusal,
              "Could not run the sequence\n/bad.sequence.json\nThe sequence has no steps.");
    EXPECT_EQ(rig.session.job(), Session::Job::None);
    EXPECT_TRUE(rig.port.sentBytes().empty());
}

} // namespace
