// What a job hands to the session's thread is applied as one batch and told
// after, in the order it was made: a sequence's next dose reaches the link
// before any view draws the last one's end, and what the views and the
// socket's subscribers hear is as before. The jobs are played by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control_events.h"
#include "session_rig.h"

namespace {

// Counts the jobs handed to the link without running them: the test plays them.
class CountedJobs : public JobQueue {
public:
    void post(std::function<void(PumpPort&)>) override { ++posted; }
    int posted = 0;
};

// Two doses: A and B together at 1 ml/min for 2 s, then A alone.
const char* const TWO_DOSES = R"({"sequence": 1,
 "channels": {"A": {"syringe size": "10ml", "diameter": "14.5"}, "B": {"syringe size": "10ml", "diameter": "14.5"}},
 "steps": [
  {"dose": {"A": {"flow rate": "1", "flow unit": "ml/min", "target mode": "Duration", "target value": "2", "target unit": "Second"},
            "B": {"flow rate": "1", "flow unit": "ml/min", "target mode": "Duration", "target value": "2", "target unit": "Second"}}},
  {"dose": {"A": {"flow rate": "1", "flow unit": "ml/min", "target mode": "Duration", "target value": "2", "target unit": "Second"}}}]})";

// Hears which job the link had been handed when each event was told.
class PostsHeard : public SessionListener {
public:
    explicit PostsHeard(const CountedJobs& link) : link_(link) {}
    void sessionEvent(const SessionEvent& event) override
    {
        if (const auto* step = std::get_if<SequenceStepEvent>(&event))
            postsAt[step->step + " " + step->state] = link_.posted;
    }
    std::map<std::string, int> postsAt;

private:
    const CountedJobs& link_;
};

struct PlayedSequence {
    PlayedSequence()
    {
        store.files["/s.sequence.json"] = TWO_DOSES;
        session.setMessagesWait(false);
        session.subscribe(log);
        session.subscribe(posts);
    }
    ~PlayedSequence()
    {
        session.unsubscribe(posts);
        session.unsubscribe(log);
    }

    // The first dose's run as the job tells it, from its start to its last word.
    void playFirstDose(JobOutcome outcome)
    {
        JobEvents& job = session.jobEvents();
        for (Channel channel : {Channel::A, Channel::B}) {
            job.status(channel, "Moving Forward");
            job.moving(channel);
        }
        loop.runPending();
        log.lines.clear();
        for (Channel channel : {Channel::A, Channel::B})
            job.stopped(channel, 2000);
        job.jobEnded({outcome, {ChannelMotion{2000}, ChannelMotion{2000}}});
        job.remainingTime(Channel::A, "00 : 00 : 00 ");
        job.status(Channel::A, "Program Completed");
        job.message("Program Completed");
        job.jobFinished();
    }

    CountedJobs link;
    ManualLoop loop;
    MemoryStore store;
    Session session{loop, link, store};
    EventLog log;
    PostsHeard posts{link};
};

TEST(JobChanges, TheNextDoseReachesTheLinkBeforeTheViewsHearTheLastOnesEnd)
{
    PlayedSequence rig;
    ASSERT_TRUE(rig.session.runSequence("/s.sequence.json").ok());
    ASSERT_EQ(rig.link.posted, 1);
    rig.playFirstDose(JobOutcome::Completed);
    rig.loop.runPending();
    EXPECT_EQ(rig.link.posted, 2);
    EXPECT_EQ(rig.posts.postsAt["1 done"], 2);
    // In the order the job and the sequence made them.
    EXPECT_EQ(rig.log.lines, (std::vector<std::string>{
                                 "stopped A", "stopped B", "job_ended completed", "remaining A 00 : 00 : 00 ",
                                 "status A Program Completed", "message Program Completed",
                                 "sequence 1 done", "sequence 2 running", "remaining A 00 : 00 : 02", "fields B",
                                 "enabled", "job_started run"}));
}

// The program ends during a dose (a SIGTERM): the stopped job and the end of
// the sequence come in one batch, and the sequence is over before the
// subscribers hear its end. Its totals are still told in its doses' unit.
TEST(JobChanges, ASequenceEndedInOneBatchTellsItsTotalsInItsDosesUnit)
{
    PlayedSequence rig;
    std::vector<std::string> lines;
    ControlEvents events(rig.session, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(rig.session.runSequence("/s.sequence.json").ok());
    rig.playFirstDose(JobOutcome::Terminated);
    rig.loop.runPending();
    ASSERT_EQ(rig.session.sequence(), nullptr);
    const auto ended = std::ranges::find_if(lines, [](const std::string& line) {
        return line.find(R"("event":"sequence_ended")") != std::string::npos;
    });
    ASSERT_NE(ended, lines.end());
    EXPECT_NE(ended->find(R"("volume":"0.0333339 ml")"), std::string::npos) << *ended;
}

} // namespace
