// What a lab meets, over real pseudo-terminals against pump-simulator: a run
// end left unread before the pump was switched off, a run end that comes late,
// and an adapter unplugged and plugged in again under the same name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pty_rig.h"

namespace {

using namespace std::chrono;
using Calls = std::vector<std::string>;

const Calls NOT_CONNECTED = {"status B Device not connected", "status A Device not connected",
                             "message Device not connected"};
const Calls HOME_OF_A_COMPLETED = {"status A Moving Return", "status B Ready", "box A off",
                                   "status A Program Completed", "status B Program Completed", "box A on", "box B on",
                                   "message Program Completed"};
const Calls RUN_OF_A_FAR_LIMIT = {"status A Moving Forward", "box B off", "timer A start",
                                  "status A Far Limit Reached", "timer A stop", "timer A stop", "timer B stop",
                                  "message SyringePumpA Far Limit Reached", "box A on", "box B on"};
// Channel A from 59.9 mm reaches its far limit 0.22 s into this run.
const std::array<RunPlan, 2> NEAR_END_RUN = {RunPlan{500, 8, 30}, RunPlan{}};
// The simulator's log line of the run-end byte it sent.
const std::string RUN_END_SENT = "pump -> host  30";
const std::array<RunPlan, 2> ONE_SECOND_OF_B = {RunPlan{}, RunPlan{1000, 64, 1}};

// An operator who gives up waiting presses STOP after this long.
std::jthread stopAfter(JobRunner& runner, milliseconds wait)
{
    return std::jthread([&runner, wait](std::stop_token stop) {
        const auto until = steady_clock::now() + wait;
        while (!stop.stop_requested() && steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        if (!stop.stop_requested())
            runner.stop();
    });
}

TEST(PtyLinkFaults, RunEndLeftByAFarLimitDoesNotAnswerForAPumpSwitchedOff)
{
    SimulatorProcess simulator({"--start-a-mm", "59.9", "--verbose"});
    LinkRig rig(1, 0);
    ASSERT_TRUE(rig.link.open(simulator.devicePath()));
    ASSERT_EQ(rig.run(NEAR_END_RUN), RUN_OF_A_FAR_LIMIT);
    ASSERT_TRUE(simulator.waitForLog(RUN_END_SENT)); // on the line, unread
    simulator.switchOff();

    const auto started = steady_clock::now();
    const auto operatorStops = stopAfter(rig.runner, 2s);
    EXPECT_EQ(rig.home(), NOT_CONNECTED);
    EXPECT_LT(steady_clock::now() - started, 1s);
    EXPECT_FALSE(rig.flags.jobActive());
    simulator.switchOn();
}

TEST(PtyLinkFaults, LateRunEndWhileIdleDoesNotEndTheNextRun)
{
    SimulatorProcess simulator({"--start-a-mm", "59.9", "--late-run-end", "0.3", "--verbose"});
    LinkRig rig(1, 0);
    ASSERT_TRUE(rig.link.open(simulator.devicePath()));
    ASSERT_EQ(rig.run(NEAR_END_RUN), RUN_OF_A_FAR_LIMIT);
    ASSERT_TRUE(simulator.waitForLog(RUN_END_SENT)); // the late run end arrives while the events is idle

    rig.events.select(Channel::A, 0);
    rig.events.select(Channel::B, 1);
    const auto started = steady_clock::now();
    EXPECT_EQ(rig.run(ONE_SECOND_OF_B),
              (Calls{"status B Moving Forward", "box A off", "timer B start", "status B Program Completed",
                     "timer A stop", "timer B stop", "time B 00 : 00 : 00 ", "message SyringePumpB Program Completed",
                     "box A on", "box B on"}));
    EXPECT_GE(steady_clock::now() - started, 900ms);
}

TEST(PtyLinkFaults, LateRunEndDuringTheNextHomingIsIgnored)
{
    SimulatorProcess simulator({"--start-a-mm", "59.9", "--late-run-end", "0.2", "--homing-mm-per-s", "100"});
    LinkRig rig(1, 0);
    ASSERT_TRUE(rig.link.open(simulator.devicePath()));
    ASSERT_EQ(rig.run(NEAR_END_RUN), RUN_OF_A_FAR_LIMIT);

    const auto started = steady_clock::now();
    EXPECT_EQ(rig.home(), HOME_OF_A_COMPLETED);
    EXPECT_GE(steady_clock::now() - started, 500ms); // 59.9 mm at 100 mm/s
}

// The device name the events was given: a link the test points at one
// pseudo-terminal after another, as udev does with a by-id name.
class ReplugRig {
public:
    explicit ReplugRig(std::vector<std::string> options) : options_(std::move(options)) { plugIn(); }

    void plugIn()
    {
        simulator_ = std::make_unique<SimulatorProcess>(options_);
        QFile::remove(name());
        ASSERT_TRUE(QFile::link(QString::fromStdString(simulator_->devicePath()), name()));
    }
    void unplug()
    {
        simulator_.reset();
        QFile::remove(name());
    }
    QString name() const { return folder_.filePath(QStringLiteral("usb-Pump_Controller-if00-port0")); }

private:
    std::vector<std::string> options_;
    QTemporaryDir folder_;
    std::unique_ptr<SimulatorProcess> simulator_;
};

TEST(PtyLinkFaults, AdapterPluggedInAgainWorksWithoutARestart)
{
    ReplugRig adapter({"--start-mm", "1"});
    LinkRig rig(1, 0);
    ASSERT_TRUE(rig.link.open(adapter.name().toStdString()));
    ASSERT_EQ(rig.home(), HOME_OF_A_COMPLETED);

    adapter.unplug();
    EXPECT_EQ(rig.home(), NOT_CONNECTED);
    adapter.plugIn();
    EXPECT_EQ(rig.home(), HOME_OF_A_COMPLETED);
}

TEST(PtyLinkFaults, AdapterPulledOutDuringARunThenPluggedInAgain)
{
    ReplugRig adapter({"--start-mm", "1"});
    LinkRig rig(1, 0);
    ASSERT_TRUE(rig.link.open(adapter.name().toStdString()));
    std::jthread pullOut([&adapter, &rig] {
        if (rig.events.waitForCall("timer A start"))
            adapter.unplug();
    });
    EXPECT_EQ(rig.run({RunPlan{500, 8, 30}, RunPlan{}}),
              (Calls{"status A Moving Forward", "box B off", "timer A start", "timer A stop", "timer B stop",
                     "status B Device not connected", "status A Device not connected", "message Device not connected",
                     "box A on", "box B on"}));
    pullOut.join();

    adapter.plugIn();
    EXPECT_EQ(rig.home(), HOME_OF_A_COMPLETED);
}

} // namespace
