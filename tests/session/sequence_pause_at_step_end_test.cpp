// A pause that comes as a dose step ends: the pump already finished the step,
// so the step is done and the sequence holds before the next one. Resumed,
// that next step runs whole: a wait its full time, an operator step waits for
// the operator. The dose's job is played by the test, so that the pause lands
// between the job's end and its last word, where a real one lands by chance.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "session_rig.h"

namespace {

// Keeps the posted jobs without running them: the test plays the job.
class PlayedJobs : public JobQueue {
public:
    void post(std::function<void(PumpPort&)>) override {}
};

// A dose of channel A, then the step under test.
std::string doseThen(const std::string& step)
{
    return R"({"sequence": 1, "channels": {"A": {"syringe size": "10ml", "diameter": "14.5"}}, "steps": [
      {"dose": {"A": {"flow rate": "1", "flow unit": "ml/min", "target mode": "T_Volume", "target value": "0.5",
                      "target unit": "ml"}}}, )"
        + step + "]}";
}

struct PlayedRig {
    explicit PlayedRig(const std::string& sequence)
    {
        store.files["/s.sequence.json"] = sequence;
        session.subscribe(log);
    }
    ~PlayedRig() { session.unsubscribe(log); }

    // The dose's job ends completed; the pause comes before the job's last word.
    void pauseAsTheDoseEnds()
    {
        ASSERT_TRUE(session.runSequence("/s.sequence.json").ok());
        session.jobEvents().jobEnded({JobOutcome::Completed, {}});
        ASSERT_TRUE(session.pause().ok());
        session.jobEvents().jobFinished();
        ASSERT_TRUE(loop.runUntil([&] { return log.has("sequence 2 paused"); })) << testing::PrintToString(log.lines);
        EXPECT_TRUE(log.has("sequence 1 done"));
    }

    PlayedJobs link;
    ManualLoop loop;
    MemoryStore store;
    Session session{loop, link, store};
    EventLog log;
};

TEST(SequencePauseAtStepEnd, TheNextWaitRunsItsFullTime)
{
    PlayedRig rig(doseThen(R"({"wait": "3"}, {"operator": "Done."})"));
    rig.pauseAsTheDoseEnds();
    ASSERT_TRUE(rig.session.resume().ok());
    ASSERT_TRUE(rig.loop.counting(Countdown::SequenceWait));
    EXPECT_EQ(rig.session.sequence()->waitLeft, 3u);
    rig.loop.tick(Countdown::SequenceWait);
    rig.loop.tick(Countdown::SequenceWait);
    EXPECT_EQ(rig.session.sequence()->step().number, "2");
    rig.loop.tick(Countdown::SequenceWait);
    EXPECT_EQ(rig.session.sequence()->step().number, "3");
}

TEST(SequencePauseAtStepEnd, TheNextOperatorStepWaitsForTheOperator)
{
    PlayedRig rig(doseThen(R"({"operator": "Put a full syringe on channel A."}, {"wait": "1"})"));
    rig.pauseAsTheDoseEnds();
    ASSERT_TRUE(rig.session.resume().ok());
    EXPECT_EQ(rig.session.sequence()->operatorText(), "Put a full syringe on channel A.");
    EXPECT_TRUE(rig.log.has("sequence 2 waiting for the operator"));
    ASSERT_TRUE(rig.session.resume().ok());
    EXPECT_EQ(rig.session.sequence()->step().number, "3");
}

} // namespace
