// The console's control socket, driven by socat, raw sockets and the README's
// Python example against a console on the screen and the simulated pump.
#include "console_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <future>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "case_name.h"
#include "channel_fields.h"
#include "console_program_files.h"
#include "control_clients.h"
#include "control_server.h"
#include "job_thread.h"
#include "qt_program_file_store.h"
#include "simulated_pump_port.h"

using namespace ConsoleLayout;
using namespace std::chrono_literals;

namespace {

// Holds the job thread at a moment of the pump's virtual time until released.
class Gate {
public:
    // Registers a callback that the simulated port runs when its virtual time reaches moment. The
    // callback reports the moment as reached, then blocks the job thread until release(). The Gate
    // must be made before the run starts, or the moment could pass unwatched.
    Gate(SimulatedPumpPort& port, std::chrono::nanoseconds moment)
    {
        // The lambda captures this, so the Gate must outlive both the moment and the release. The
        // fixture keeps it in gate, declared after port, and TearDown releases it before waiting
        // for the job to end.
        port.at(moment, [this] {
            reached_.set_value();
            released_.get_future().wait();
        });
    }
    // Call this at most once per Gate: a std::promise hands out its future only once, and a second
    // get_future throws.
    bool waitReached()
    {
        auto reached = reached_.get_future();
        // Polling with a zero timeout inside qWaitFor keeps the Qt event loop running, so the
        // console and its socket stay served. Returns false if the job thread has not reached the
        // moment within 5000 ms.
        return QTest::qWaitFor([&] { return reached.wait_for(0s) == std::future_status::ready; }, 5000);
    }
    // std::exchange makes release idempotent. Both a test and TearDown may call it, and a second
    // set_value on the same promise would throw.
    void release()
    {
        if (!std::exchange(released, true))
            released_.set_value();
    }
    bool released = false;

private:
    std::promise<void> reached_;
    std::promise<void> released_;
};

// Every reply carries its outcome under "error", with "success" when accepted. A reply without
// that key gives an empty string.
QString errorOf(const QJsonObject& reply) { return reply.value(QStringLiteral("error")).toString(); }

// Collects the text of each visible message box among the top-level windows. Tests use it to tell
// whether a request put a box in front of the operator.
std::vector<QString> visibleBoxTexts()
{
    std::vector<QString> texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            texts.push_back(box->text());
    }
    return texts;
}

// Looks only at events the client has already collected; it does not wait for more.
bool hasEvent(const SocatClient& client, const char* name)
{
    return std::ranges::any_of(client.events, [name](const QJsonObject& event) {
        return event[QStringLiteral("event")].toString() == QLatin1String(name);
    });
}

// Every control of a console as the operator sees it: enabled or not, and its
// text, its list's items and choice, or its tick.
std::vector<std::string> screenOf(const ConsoleWidgets& console)
{
    // One string per control, so two consoles can be compared entry by entry. A list with items
    // ul/hr and ml/hr, set to ml/hr and enabled, reads "<id> on ul/hr|ml/hr| = ml/hr".
    std::vector<std::string> screen;
    for (const auto& entries : {inputs(), statics()}) {
        for (const LayoutEntry& entry : entries) {
            // Layout entries without an id, or without a widget on this console, are left out of
            // the screen.
            QWidget* control = entry.id == NO_ID ? nullptr : console.control(entry.id);
            if (!control)
                continue;
            QString shown = QString::number(entry.id) + (control->isEnabled() ? QLatin1String(" on ") : QLatin1String(" off "));
            if (auto* list = qobject_cast<QComboBox*>(control)) {
                for (int i = 0; i < list->count(); ++i)
                    shown += list->itemText(i) + QLatin1Char('|');
                shown += QLatin1String(" = ") + list->currentText();
            } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                shown += edit->text();
            } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
                shown += check->isChecked() ? QLatin1String("ticked") : QLatin1String("not ticked");
            } else if (auto* label = qobject_cast<QLabel*>(control)) {
                shown += label->text();
            }
            screen.push_back(shown.toStdString());
        }
    }
    return screen;
}

// The operator's hand gives a channel's value: types it, picks it or clicks the box.
void byHand(const ConsoleWidgets& console, Channel channel, const char* fieldName, const QString& text)
{
    // fieldControls must follow the order of CHANNEL_FIELDS. A field's index in that array picks
    // the member of ChannelControls that holds its control id.
    const ChannelControls& c = channelControls(channel);
    const int ChannelControls::* const fieldControls[] = {
        &ChannelControls::syringeVolume, &ChannelControls::syringeDiameter, &ChannelControls::flowRate,
        &ChannelControls::flowUnit, &ChannelControls::targetMode, &ChannelControls::targetValue,
        &ChannelControls::targetUnit, &ChannelControls::selected,
    };
    const ChannelField* field = fieldNamed(fieldName);
    // An ASSERT in this helper ends only byHand; the failure is still recorded for the calling
    // test.
    ASSERT_NE(field, nullptr) << fieldName;
    // The pointer difference is the field's index. For example, the third entry of CHANNEL_FIELDS
    // gives index 2, which selects flowRate here.
    const int id = c.*fieldControls[std::size_t(field - CHANNEL_FIELDS.data())];
    switch (field->kind) {
    case FieldKind::Edit: typeInto(console.edit(id), text); break;
    case FieldKind::List: pick(console.list(id), text); break;
    // The text "1" means ticked and anything else means unticked. The box is clicked only when its
    // state differs, so one click always lands on the wanted state.
    case FieldKind::Check:
        if (console.check(id)->isChecked() != (text == QLatin1String("1")))
            console.click(id);
        break;
    }
}

// Closes every message box on the screen; a job's box is dismissed so.
void closeEveryBox()
{
    // The box is closed, not accepted. A job's box counts as dismissed this way, which lets the
    // job end.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            box->close();
    }
}

// A console on the screen and its control socket, on one session whose jobs
// run on the simulated pump.
class ControlSocketTest : public ::testing::Test, public ConsoleWidgets {
protected:
    // The widget lookups the tests use (edit, list, check, label, click) act on this fixture's
    // console.
    ControlSocketTest() : ConsoleWidgets(&console) {}

    // listen reports failure as an error value and success as nullopt. The pump-console folder
    // under the temporary runtime is not made here; the permission test finds it after listen.
    void SetUp() override
    {
        console.show();
        ASSERT_TRUE(runtime.isValid());
        ASSERT_EQ(server.listen(socketPath.toStdString()), std::nullopt);
    }

    // The release comes first, so a job held at the gate can go on to its end.
    void TearDown() override
    {
        if (gate)
            gate->release();
        // Every box goes, the job's too, so the job can end before the console does.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            closeEveryBox();
            return session.job() == Session::Job::None;
        }, 10000));
        // Lets the job thread finish its queued work, and flushes posted events, before the
        // members are destroyed in reverse order.
        link.waitUntilIdle();
        QApplication::processEvents();
    }

    // Channel A alone: 4.61 mm at 1 ml/hr for 2 minutes, set through the socket.
    void setTwoMinuteRunOfA(SocatClient& client)
    {
        for (const auto& parts : std::vector<QJsonArray>{
                 command({"set", "B", "selection", "0"}), command({"set", "A", "diameter", "4.61"}),
                 command({"set", "A", "flow rate", "1"}), command({"set", "A", "flow unit", "ml/hr"}),
                 command({"set", "A", "target value", "2"})})
            ASSERT_EQ(errorOf(client.call(parts)), QStringLiteral("success"));
    }

    // The two-minute run of A, started by the client and held 30 s into it.
    void startHeldRun(SocatClient& client)
    {
        // The gate is made before the run is requested, so its callback is in place before the job
        // reaches 30 s. waitReached then guarantees the job is held mid-run when the test goes on.
        setTwoMinuteRunOfA(client);
        gate = std::make_unique<Gate>(port, 30s);
        ASSERT_EQ(errorOf(client.call(command({"run"}))), QStringLiteral("success"));
        ASSERT_TRUE(gate->waitReached());
    }

    // Declaration order is construction order. socketPath needs runtime, link needs port, session
    // needs loop, link and store, and console and server need session. Destruction runs in
    // reverse, so gate goes first.
    QTemporaryDir runtime;
    QString socketPath = runtime.path() + QStringLiteral("/pump-console/control");
    // The pump options are built in an immediately invoked lambda, so they are set before the port
    // is constructed.
    SimulatedPumpPort port{[] {
        PumpControllerOptions options;
        options.startMm = {10, 10};
        return options;
    }()};
    JobThread link{port};
    QtSessionLoop loop;
    QtProgramFileStore store;
    Session session{loop, link, store};
    PumpConsoleDialog console{session};
    std::unique_ptr<ConsoleProgramFiles> files = attachProgramFiles(console);
    // The callback's text is what get_state reports under "port".
    ControlServer server{session, [] { return std::string("/dev/ttyUSB7"); }};
    std::unique_ptr<Gate> gate;
};

TEST_F(ControlSocketTest, GetStateTellsWhatTheScreenShows)
{
    // A value typed by hand must show up in the state the client reads.
    typeInto(edit(FLOW_RATE_B), QStringLiteral("2.5"));
    SocatClient client(socketPath);
    const QJsonObject reply = client.call(command({"get_state"}));
    ASSERT_EQ(errorOf(reply), QStringLiteral("success"));
    const QJsonObject state = reply.value(QStringLiteral("data")).toObject();
    const QJsonObject a = state[QStringLiteral("fields")][QStringLiteral("A")].toObject();
    const QJsonObject b = state[QStringLiteral("fields")][QStringLiteral("B")].toObject();
    EXPECT_EQ(a[QStringLiteral("syringe size")], QStringLiteral("10ul"));
    EXPECT_EQ(a[QStringLiteral("flow rate")], QStringLiteral("0.001"));
    EXPECT_EQ(a[QStringLiteral("target unit")], QStringLiteral("Minute"));
    EXPECT_EQ(a[QStringLiteral("selection")], QStringLiteral("1"));
    EXPECT_EQ(b[QStringLiteral("flow rate")], QStringLiteral("2.5"));
    EXPECT_EQ(state[QStringLiteral("status")][QStringLiteral("A")], QStringLiteral("Ready"));
    // The exact text the label holds before any target is set, trailing blank included.
    EXPECT_EQ(state[QStringLiteral("remaining")][QStringLiteral("A")], QStringLiteral("00 : 00 : 00 "));
    EXPECT_EQ(state[QStringLiteral("job")], QStringLiteral("none"));
    EXPECT_TRUE(state[QStringLiteral("message")].isNull());
    EXPECT_EQ(state[QStringLiteral("port")], QStringLiteral("/dev/ttyUSB7"));
    // With no program file loaded or saved, the program path reads "temp".
    EXPECT_EQ(state[QStringLiteral("program_path")], QStringLiteral("temp"));
}

// A set acts as the hand: a syringe pick proposes its flow rate and blanks the
// diameter, a typed comma is the decimal point, a target mode swaps the units,
// the remaining time follows; the screen shows each.
TEST_F(ControlSocketTest, SetGoesThroughTheChangeReactions)
{
    SocatClient client(socketPath);
    typeInto(edit(SYRINGE_DIAMETER_A), QStringLiteral("4.61"));
    // The partial text "5m" selects the list's "5ml". The pick fills in a proposed flow rate and
    // empties the diameter typed just before.
    EXPECT_EQ(errorOf(client.call(command({"set", "A", "syringe size", "5m"}))), QStringLiteral("success"));
    EXPECT_EQ(list(SYRINGE_VOLUME_A)->currentText(), QStringLiteral("5ml"));
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("0.414"));
    EXPECT_EQ(edit(SYRINGE_DIAMETER_A)->text(), QString());
    // A lower-case channel letter and an underscore in the field name are accepted. The comma
    // becomes a decimal point in the field.
    EXPECT_EQ(errorOf(client.call(command({"set", "a", "flow_rate", "1,5"}))), QStringLiteral("success"));
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("1.5"));
    // "T_" switches to the volume mode here, so the target unit list changes to volume units.
    EXPECT_EQ(errorOf(client.call(command({"set", "A", "target mode", "T_"}))), QStringLiteral("success"));
    EXPECT_EQ(list(TARGET_UNIT_A)->currentText(), QStringLiteral("ml"));
    EXPECT_EQ(errorOf(client.call(command({"set", "A", "target mode", "Duration"}))), QStringLiteral("success"));
    EXPECT_EQ(errorOf(client.call(command({"set", "A", "target value", "90"}))), QStringLiteral("success"));
    EXPECT_EQ(errorOf(client.call(command({"set", "A", "target unit", "s"}))), QStringLiteral("success"));
    // 90 seconds in Duration mode shows as 1 minute 30 seconds in the remaining time.
    EXPECT_EQ(label(TIME_REMAINING_A)->text(), QStringLiteral("00 : 01 : 30"));
    EXPECT_EQ(errorOf(client.call(command({"set", "B", "selection", "0"}))), QStringLiteral("success"));
    EXPECT_FALSE(check(CHANNEL_CHECK_B)->isChecked());
    // Unticking B disables its input controls, as the hand's click would.
    EXPECT_FALSE(edit(FLOW_RATE_B)->isEnabled());
}

// The run's end is told as soon as the pump's run is over, while its box still
// waits; `ready` comes only once the box is dismissed, and until then the job
// is still the run's.
TEST_F(ControlSocketTest, SetThenRunToCompletionWithItsEvents)
{
    SocatClient client(socketPath);
    // The subscription comes before any set, so every event of the run is collected for the order
    // check below.
    ASSERT_EQ(errorOf(client.call(command({"subscribe"}))), QStringLiteral("success"));
    setTwoMinuteRunOfA(client);
    ASSERT_EQ(errorOf(client.call(command({"run"}))), QStringLiteral("success"));
    const auto ended = client.waitEvent(QStringLiteral("job_ended"));
    ASSERT_TRUE(ended);
    EXPECT_EQ((*ended)[QStringLiteral("job")], QStringLiteral("run"));
    EXPECT_EQ((*ended)[QStringLiteral("outcome")], QStringLiteral("completed"));
    // The whole two minutes moved, at the rate the pump really steps at.
    const QJsonObject volumes = (*ended)[QStringLiteral("volumes")].toObject();
    EXPECT_EQ(volumes.keys(), QStringList{QStringLiteral("A")});
    const QJsonObject doseA = volumes[QStringLiteral("A")].toObject();
    // 2 minutes × 60000 ms gives 120000 ms.
    EXPECT_EQ(doseA[QStringLiteral("milliseconds")].toInteger(), 120000);
    EXPECT_FALSE(doseA[QStringLiteral("lower_bound")].toBool());
    EXPECT_GT(doseA[QStringLiteral("microlitres")].toDouble(), 0);

    const auto message = client.waitEvent(QStringLiteral("message"));
    ASSERT_TRUE(message);
    EXPECT_EQ((*message)[QStringLiteral("text")], QStringLiteral("SyringePumpA Program Completed"));
    EXPECT_TRUE((*message)[QStringLiteral("waits")].toBool());
    // The box waits for OK: the job is still the run, and no ready came.
    const QJsonObject open = client.call(command({"get_state"}))[QStringLiteral("data")].toObject();
    EXPECT_EQ(open[QStringLiteral("job")], QStringLiteral("run"));
    EXPECT_EQ(open[QStringLiteral("message")], QStringLiteral("SyringePumpA Program Completed"));
    EXPECT_EQ(visibleBoxTexts(), (std::vector<QString>{"SyringePumpA Program Completed"}));
    // ready must be missing from the events received so far, while the completion box is still
    // open.
    EXPECT_FALSE(hasEvent(client, "ready"));

    // The client's dismiss closes the box as the operator's OK would; only after that does ready
    // arrive.
    ASSERT_EQ(errorOf(client.call(command({"dismiss"}))), QStringLiteral("success"));
    ASSERT_TRUE(client.waitEvent(QStringLiteral("ready")));
    const QJsonObject after = client.call(command({"get_state"}))[QStringLiteral("data")].toObject();
    EXPECT_EQ(after[QStringLiteral("job")], QStringLiteral("none"));
    EXPECT_TRUE(after[QStringLiteral("message")].isNull());
    EXPECT_TRUE(visibleBoxTexts().empty());

    // The events in the order the screen showed them.
    std::vector<QString> seen;
    // Only job, status, message and ready events are kept, plus the remaining event showing 00 :
    // 02 : 00. A status event for A with text "Moving Forward" becomes "status AMoving Forward".
    // An event without channel or text, such as job_started, becomes "job_started ".
    for (const QJsonObject& event : client.events) {
        const QString name = event[QStringLiteral("event")].toString();
        const QString text = event[QStringLiteral("text")].toString();
        if (name == QLatin1String("status") || name == QLatin1String("message") || name.startsWith(QLatin1String("job"))
            || name == QLatin1String("ready"))
            seen.push_back(name + QLatin1Char(' ') + event[QStringLiteral("channel")].toString() + text);
        else if (name == QLatin1String("remaining") && text == QLatin1String("00 : 02 : 00"))
            seen.push_back(QStringLiteral("remaining 2 min"));
    }
    EXPECT_EQ(seen, (std::vector<QString>{"remaining 2 min", "job_started ", "status AMoving Forward",
                                          "status AProgram Completed", "job_ended ",
                                          "message SyringePumpA Program Completed", "ready "}));
    // Subscribers also receive fields events for the settings. The diameter 4.61 from
    // setTwoMinuteRunOfA must appear in one of them.
    const auto fields = std::ranges::find_if(client.events, [](const QJsonObject& event) {
        return event[QStringLiteral("event")] == QStringLiteral("fields")
            && event[QStringLiteral("values")][QStringLiteral("diameter")] == QStringLiteral("4.61");
    });
    EXPECT_NE(fields, client.events.end());
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Program Completed"));
}

struct StopCase {
    const char* name;
    bool byScreen;         // the operator's STOP, else the client's stop
    bool thenRunAndHome;   // a client's run and home follow the stop, refused
};

// Runs each StopCase on the held run of StartHeldRun.
class StopMidRunTest : public ControlSocketTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopMidRunTest, TerminatesTheClientsRun)
{
    SocatClient client(socketPath);
    ASSERT_EQ(errorOf(client.call(command({"subscribe"}))), QStringLiteral("success"));
    startHeldRun(client);
    // Waiting for job_started puts the stop after the job has begun, not before.
    ASSERT_TRUE(client.waitEvent(QStringLiteral("job_started")));
    if (GetParam().byScreen)
        click(STOP_BUTTON);
    else
        ASSERT_EQ(errorOf(client.call(command({"stop"}))), QStringLiteral("success"));
    // While the stop is pending, run and home are refused with the running-job text, and they must
    // not cancel the stop.
    if (GetParam().thenRunAndHome) {
        EXPECT_EQ(errorOf(client.call(command({"run"}))), QStringLiteral("One Program Already Running"));
        EXPECT_EQ(errorOf(client.call(command({"home"}))), QStringLiteral("One Program Already Running"));
    }
    // The job thread acts on the stop only once the gate lets it move on from 30 s.
    gate->release();
    const auto ended = client.waitEvent(QStringLiteral("job_ended"));
    ASSERT_TRUE(ended);
    EXPECT_EQ((*ended)[QStringLiteral("outcome")], QStringLiteral("stopped"));
    const auto message = client.waitEvent(QStringLiteral("message"));
    ASSERT_TRUE(message);
    EXPECT_EQ((*message)[QStringLiteral("text")], QStringLiteral("Program Terminated"));
    EXPECT_EQ(visibleBoxTexts(), (std::vector<QString>{"Program Terminated"}));
    // Until the Program Terminated box is dismissed, the job still reports as the run.
    EXPECT_EQ(client.call(command({"get_state"}))[QStringLiteral("data")][QStringLiteral("job")], QStringLiteral("run"));
    ASSERT_EQ(errorOf(client.call(command({"dismiss"}))), QStringLiteral("success"));
    ASSERT_TRUE(client.waitEvent(QStringLiteral("ready")));
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Program Terminated"));
}

// The fourth argument is gtest's name generator for the instances.
INSTANTIATE_TEST_SUITE_P(ByClientOrScreen, StopMidRunTest, ::testing::Values(
    StopCase{"ClientStop", false, false},
    StopCase{"ScreenStop", true, false},
    // A refused run or home keeps the stop that is pending.
    StopCase{"ScreenStopThenClientsRunAndHome", true, true},
    StopCase{"ClientStopThenRunAndHome", false, true}),
    CaseName{});

TEST_F(ControlSocketTest, LoadRefusesUnsavedChangesUnlessTheyAreDiscarded)
{
    SocatClient client(socketPath);
    const QString program = runtime.path() + QStringLiteral("/program.txt");
    ASSERT_EQ(errorOf(client.call(command({"set", "A", "flow rate", "7"}))), QStringLiteral("success"));
    // The save sets the program file. The console then shows the saved path in A's status label.
    ASSERT_EQ(errorOf(client.call(QJsonArray{"save", program})), QStringLiteral("success"));
    EXPECT_EQ(label(STATUS_A)->text(), program);
    // Saved: nothing to lose, so the load goes ahead.
    EXPECT_EQ(errorOf(client.call(QJsonArray{"load", program})), QStringLiteral("success"));

    ASSERT_EQ(errorOf(client.call(command({"set", "A", "flow rate", "9"}))), QStringLiteral("success"));
    // Changing the flow rate after the save marks unsaved changes, so a plain load is refused and
    // the field keeps 9.
    EXPECT_EQ(errorOf(client.call(QJsonArray{"load", program})), QStringLiteral("unsaved changes"));
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("9"));
    // The "discard" word lets the load replace the unsaved 9 with the file's 7.
    EXPECT_EQ(errorOf(client.call(QJsonArray{"load", program, "discard"})), QStringLiteral("success"));
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("7"));
    const QJsonObject state = client.call(command({"get_state"}))[QStringLiteral("data")].toObject();
    EXPECT_EQ(state[QStringLiteral("program_path")], program);
    EXPECT_TRUE(visibleBoxTexts().empty());
}

struct RefusalCase {
    const char* name;
    std::vector<QJsonArray> before; // requests that set the scene
    bool duringRun;
    QJsonArray request;
    // A '*' at the end stands for any rest, such as a system reason appended after a path.
    const char* error; // the reply's error text; a trailing "*" matches any rest
};

class RefusalTest : public ControlSocketTest, public ::testing::WithParamInterface<RefusalCase> {};

// In the reply only: no box opens on the screen for a client's refusal.
TEST_P(RefusalTest, ComesBackAsTheErrorText)
{
    const RefusalCase& c = GetParam();
    SocatClient client(socketPath);
    // Replaces a leading "RUNTIME/" in any request part with the fixture's folder. mid(7) keeps
    // the slash, so "RUNTIME/x.txt" becomes runtime.path() + "/x.txt". The request is taken by
    // value, so only this copy is changed.
    auto inRuntime = [&](QJsonArray request) {
        for (auto&& part : request) {
            if (part.toString().startsWith(QLatin1String("RUNTIME/")))
                part = runtime.path() + part.toString().mid(7);
        }
        return request;
    };
    for (const QJsonArray& request : c.before)
        ASSERT_EQ(errorOf(client.call(inRuntime(request))), QStringLiteral("success"));
    // The held run is started after the scene-setting requests. SaveDuringRun, for example, first
    // names a file by saving.
    if (c.duringRun)
        startHeldRun(client);
    const QString error = errorOf(client.call(inRuntime(c.request)));
    // The expected text may name a path too, so its "RUNTIME/" is resolved the same way.
    QString expected = QString::fromUtf8(c.error).replace(QLatin1String("RUNTIME/"), runtime.path() + QLatin1Char('/'));
    if (expected.endsWith(QLatin1Char('*')))
        EXPECT_TRUE(error.startsWith(expected.chopped(1))) << error.toStdString();
    else
        EXPECT_EQ(error, expected);
    // A refusal must be reported in the reply alone, with no box on the screen.
    EXPECT_TRUE(visibleBoxTexts().empty());
    // The console takes the next request as before.
    EXPECT_EQ(errorOf(client.call(command({"get_state"}))), QStringLiteral("success"));
}

// Unticks both channels, so neither run nor home has a channel to work on.
const QJsonArray NO_CHANNELS[] = {command({"set", "A", "selection", "0"}), command({"set", "B", "selection", "0"})};

// Each case starts from a fresh fixture, so A is ticked with no diameter and its target mode is
// Duration. That is why RunWithoutDiameter and SetVolumeUnitInDurationMode are refused without any
// scene-setting requests.
INSTANTIATE_TEST_SUITE_P(EveryRefusal, RefusalTest, ::testing::Values(
    RefusalCase{"RunWithoutChannel", {NO_CHANNELS[0], NO_CHANNELS[1]}, false, command({"run"}),
                "Please Select a Syringe Pump"},
    RefusalCase{"HomeWithoutChannel", {NO_CHANNELS[0], NO_CHANNELS[1]}, false, command({"home"}),
                "Please Select a Syringe Pump"},
    RefusalCase{"RunWithoutDiameter", {}, false, command({"run"}),
                "Please Enter the Valuable Parameters Of Syringe Pump A"},
    RefusalCase{"RunDuringRun", {}, true, command({"run"}), "One Program Already Running"},
    RefusalCase{"HomeDuringRun", {}, true, command({"home"}), "One Program Already Running"},
    // The job's refusals come before what the file or the unsaved changes would give.
    RefusalCase{"LoadDuringRun", {}, true, QJsonArray{"load", "RUNTIME/x.txt"},
                "Please stop the running program before opening a program"},
    RefusalCase{"LoadDiscardingDuringRun", {}, true, QJsonArray{"load", "RUNTIME/x.txt", "discard"},
                "Please stop the running program before opening a program"},
    RefusalCase{"SaveDuringRun", {QJsonArray{"save", "RUNTIME/p.txt"}}, true, command({"save"}),
                "Please stop the running program before saving"},
    RefusalCase{"SaveWithoutFileDuringRun", {}, true, command({"save"}),
                "Please stop the running program before saving"},
    RefusalCase{"SaveIntoMissingFolderDuringRun", {}, true, QJsonArray{"save", "RUNTIME/no/p.txt"},
                "Please stop the running program before saving"},
    RefusalCase{"LoadMissingFile", {}, false, QJsonArray{"load", "RUNTIME/none.txt"},
                "Could not read the program file\nRUNTIME/none.txt*"},
    RefusalCase{"SaveIntoMissingFolder", {}, false, QJsonArray{"save", "RUNTIME/no/p.txt"},
                "Could not save the program file\nRUNTIME/no/p.txt*"},
    RefusalCase{"SaveWithoutFile", {}, false, command({"save"}),
                "There is no program file yet: save PATH names one."},
    RefusalCase{"DismissWithoutMessage", {}, false, command({"dismiss"}), "No job message is open."},
    RefusalCase{"SetSwitchedOffChannel", {NO_CHANNELS[1]}, false, command({"set", "B", "flow rate", "1"}),
                "The flow rate of Syringe Pump B cannot be changed now: its control is disabled."},
    RefusalCase{"SetCharacterTheKeysDrop", {}, false, command({"set", "A", "flow rate", "1x"}),
                "The flow rate of Syringe Pump A cannot take \"1x\": only digits, the decimal point and blanks "
                "can be typed."},
    RefusalCase{"SetUntypeableText", {}, false, command({"set", "A", "diameter", "-4.6"}),
                "The diameter of Syringe Pump A cannot take \"-4.6\": only digits, the decimal point and blanks "
                "can be typed."},
    RefusalCase{"SetLetters", {}, false, command({"set", "A", "target value", "1e3"}),
                "The target value of Syringe Pump A cannot take \"1e3\": only digits, the decimal point and blanks "
                "can be typed."},
    RefusalCase{"SetNoSuchItem", {}, false, command({"set", "B", "flow unit", "l/s"}),
                "The flow unit of Syringe Pump B: \"l/s\" is not one of ul/hr, ul/min, ml/hr, ml/min."},
    RefusalCase{"SetEmptyListText", {}, false, command({"set", "A", "flow unit", ""}),
                "The flow unit of Syringe Pump A: \"\" is not one of ul/hr, ul/min, ml/hr, ml/min."},
    RefusalCase{"SetVolumeUnitInDurationMode", {}, false, command({"set", "A", "target unit", "ml"}),
                "The target unit of Syringe Pump A: \"ml\" is not one of Second, Minute, Hour."},
    RefusalCase{"SetSelectionTwo", {}, false, command({"set", "A", "selection", "2"}),
                "The selection of Syringe Pump A: \"2\" is not 0 or 1."},
    RefusalCase{"SetNoChannel", {}, false, command({"set", "C", "flow rate", "1"}), "no channel \"C\": A or B"},
    RefusalCase{"SetNoField", {}, false, command({"set", "A", "speed", "1"}), "no field \"speed\"*"}),
    CaseName{});

// While the operator answers a box of the console during a run, a client's
// save, load, run and home still get the job's messages: the screen would
// give those first. Other changes wait for the operator.
TEST_F(ControlSocketTest, JobRefusalsComeBeforeTheOperatorsBox)
{
    SocatClient client(socketPath);
    startHeldRun(client);
    // The program file is never written. Every request below is expected to be refused before the
    // file matters.
    const QString program = runtime.path() + QStringLiteral("/p.txt");
    std::vector<QString> boxes, errors;
    // click(RUN_BUTTON) does not return while its box is open. The zero-delay timer is what runs
    // the client's requests with the box on the screen, and its closeEveryBox ends the box so that
    // click can return.
    QTimer::singleShot(0, &console, [&] {
        boxes = visibleBoxTexts();
        for (const QJsonArray& request : {QJsonArray{"save", program}, QJsonArray{"load", program, "discard"},
                                          command({"run"}), command({"home"}), command({"set", "A", "flow rate", "2"})})
            errors.push_back(errorOf(client.call(request)));
        closeEveryBox();
    });
    click(RUN_BUTTON);  // refused in a box the operator must answer
    EXPECT_EQ(boxes, (std::vector<QString>{"One Program Already Running"}));
    // The last, a set, is held off by the open box, while the first four get the same messages the
    // job would give.
    EXPECT_EQ(errors, (std::vector<QString>{"Please stop the running program before saving",
                                            "Please stop the running program before opening a program",
                                            "One Program Already Running", "One Program Already Running",
                                            "The console waits for an answer in a dialog on the screen."}));
}

// A hundred refused requests leave no box in front of the operator.
TEST_F(ControlSocketTest, HundredRefusalsOpenNoBox)
{
    SocatClient client(socketPath);
    // With both channels off, run and home are refused. No program path exists and no message is
    // open, so every request in refused fails.
    for (const QJsonArray& request : NO_CHANNELS)
        ASSERT_EQ(errorOf(client.call(request)), QStringLiteral("success"));
    const QJsonArray refused[] = {
        command({"run"}), command({"home"}), QJsonArray{"load", runtime.path() + QStringLiteral("/none.txt")},
        QJsonArray{"save", runtime.path() + QStringLiteral("/no/p.txt")}, command({"dismiss"}),
    };
    // i % 5 cycles through the five requests, so each is sent 20 times.
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(errorOf(client.call(refused[i % std::size(refused)])), QStringLiteral("success")) << i;
    EXPECT_TRUE(visibleBoxTexts().empty());
}

// Nothing changes on a refused set: no value, no event.
TEST_F(ControlSocketTest, RefusedSetChangesNothing)
{
    SocatClient client(socketPath);
    // This set comes before the subscription, so its own events are not among those checked at the
    // end.
    ASSERT_EQ(errorOf(client.call(command({"set", "A", "flow unit", "ml/min"}))), QStringLiteral("success"));
    ASSERT_EQ(errorOf(client.call(command({"subscribe"}))), QStringLiteral("success"));
    // An empty text names no item, though the list's rule would take its first (ul/hr).
    for (const auto& [field, text] : std::vector<std::pair<const char*, const char*>>{
             {"flow rate", "1x"}, {"flow rate", "1,5x"}, {"flow unit", ""}, {"flow unit", "gal"}})
        EXPECT_NE(errorOf(client.call(QJsonArray{"set", "A", field, text})), QStringLiteral("success")) << field;
    // "0.001" is A's flow rate before any set, as the first test reads it.
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("0.001"));
    EXPECT_EQ(list(FLOW_UNIT_A)->currentText(), QStringLiteral("ml/min"));
    // The get_state round trip means any event from the refused sets would already have been read.
    client.call(command({"get_state"}));
    EXPECT_TRUE(client.events.empty());
}

// A client's set and the operator's hand leave the same screen, one change
// after another: the client on this console, the hand on a second one.
TEST_F(ControlSocketTest, ClientsSetShowsAsTheHandsWould)
{
    // A second console on its own session, which has no socket, takes the hand's steps.
    HeldJobQueue heldLink;
    SessionRig handRig{heldLink};
    PumpConsoleDialog handConsole(handRig.session);
    handConsole.show();
    const ConsoleWidgets hand(&handConsole);
    // Both consoles must start from the same screen, so each later difference belongs to one step.
    ASSERT_EQ(screenOf(*this), screenOf(hand));
    SocatClient client(socketPath);
    const struct {
        Channel channel;
        const char* field;
        const char* text;
    } steps[] = {
        {Channel::A, "syringe size", "5ml"},  // proposes its flow rate, empties the diameter
        {Channel::A, "diameter", "4,61"},     // a comma is the decimal point
        {Channel::A, "flow rate", "1,5"},
        {Channel::A, "target mode", "T_Volume"},  // the volume units, none chosen
        {Channel::A, "target unit", "ml"},
        {Channel::A, "target value", "2"},  // the remaining time follows
        {Channel::A, "flow unit", "ml/min"},
        {Channel::B, "selection", "0"},  // panel B goes off
        {Channel::B, "selection", "1"},
        {Channel::B, "target unit", "Hour"},
        {Channel::B, "target value", "1.25"},
    };
    for (const auto& step : steps) {
        const std::string letter(channelLetter(step.channel));
        ASSERT_EQ(errorOf(client.call(QJsonArray{"set", QString::fromStdString(letter), step.field, step.text})),
                  QStringLiteral("success"));
        byHand(hand, step.channel, step.field, QString::fromUtf8(step.text));
        // The screens are compared after every step, so the first step that differs is named.
        EXPECT_EQ(screenOf(*this), screenOf(hand)) << letter << " " << step.field << " " << step.text;
    }
}

struct BadInputCase {
    const char* name;
    QByteArray line;
    const char* error; // a trailing "*" matches any rest
};

class BadInputTest : public ControlSocketTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInputTest, IsAnsweredAndTheConnectionStays)
{
    SocatClient client(socketPath);
    // The line goes out as raw bytes, bypassing command(), so malformed or oversized input reaches
    // the console unchanged.
    client.sendLine(GetParam().line);
    const auto reply = client.nextLine();
    ASSERT_TRUE(reply);
    const QString error = errorOf(*reply);
    const QString expected = QString::fromUtf8(GetParam().error);
    if (expected.endsWith(QLatin1Char('*')))
        EXPECT_TRUE(error.startsWith(expected.chopped(1))) << error.toStdString();
    else
        EXPECT_EQ(error, expected);
    EXPECT_EQ(errorOf(client.call(command({"get_state"}))), QStringLiteral("success"));
    // No bad request may start a job.
    EXPECT_EQ(session.job(), Session::Job::None);
}

// LineOf100KiB sends 102400 digits inside one line, which is past the 65536-byte limit.
INSTANTIATE_TEST_SUITE_P(EachAnswered, BadInputTest, ::testing::Values(
    BadInputCase{"LineOf100KiB", "{\"command\":[\"set\",\"A\",\"flow rate\",\"" + QByteArray(100 * 1024, '1') + "\"]}",
                 "request line longer than 65536 bytes"},
    BadInputCase{"MalformedJson", "{\"command\": [\"run\"", "malformed JSON*"},
    BadInputCase{"NotAnObject", "[\"run\"]", "not a request*"},
    BadInputCase{"CommandNotAList", "{\"command\": \"run\"}", "not a request*"},
    BadInputCase{"UnknownCommand", "{\"command\": [\"explode\"], \"request_id\": 3}", "unknown command: explode"},
    BadInputCase{"NumbersForStrings", "{\"command\": [\"set\", 1, 2, 3]}", "usage: set*"},
    BadInputCase{"NumberForText", "{\"command\": [\"set\", \"A\", \"flow rate\", 5]}", "usage: set*"},
    BadInputCase{"ArgumentsToRun", "{\"command\": [\"run\", \"now\"]}", "usage: run"},
    BadInputCase{"LoadWithoutPath", "{\"command\": [\"load\"]}", "usage: load*"},
    BadInputCase{"LoadWithOtherWord", "{\"command\": [\"load\", \"p.txt\", \"force\"]}", "usage: load*"}),
    CaseName{});

struct RequestIdCase {
    const char* name;
    const char* id;  // the request_id as the request writes it
    bool accepted;   // echoed digit for digit; else the error
};

class RequestIdTest : public ControlSocketTest, public ::testing::WithParamInterface<RequestIdCase> {};

// A whole number within 64 bits comes back exactly as sent (a double would
// lose its last digits); any other request_id is an error, and the
// connection stays.
TEST_P(RequestIdTest, ComesBackExactlyOrIsRefused)
{
    SocatClient client(socketPath);
    // The id is written into the raw text, so it reaches the console with every digit intact.
    client.sendLine(QByteArray(R"({"command": ["get_state"], "request_id": )") + GetParam().id + '}');
    // The reply is read raw. Parsing it into a QJsonObject would turn the id into a double, and
    // 9223372036854775807 would not survive that.
    const auto reply = client.nextRawLine();
    ASSERT_TRUE(reply);
    const QJsonObject object = QJsonDocument::fromJson(*reply).object();
    if (GetParam().accepted) {
        EXPECT_EQ(errorOf(object), QStringLiteral("success"));
        // The pattern expects compact output, with no space after the colon, and takes the digits
        // up to the next comma or brace.
        const auto id = QRegularExpression(QStringLiteral(R"("request_id":(-?[0-9]+)[,}])")).match(QString::fromUtf8(*reply));
        ASSERT_TRUE(id.hasMatch()) << reply->toStdString();
        EXPECT_EQ(id.captured(1), QString::fromUtf8(GetParam().id));
    } else {
        EXPECT_EQ(errorOf(object), QStringLiteral("request_id must be a whole number of at most 64 bits"));
    }
    EXPECT_EQ(errorOf(client.call(command({"get_state"}))), QStringLiteral("success"));
}

// Largest and Smallest are 2^63−1 and −2^63; the next two cases are one past each.
INSTANTIATE_TEST_SUITE_P(WholeNumbersWithin64Bits, RequestIdTest, ::testing::Values(
    RequestIdCase{"Largest", "9223372036854775807", true},
    RequestIdCase{"Smallest", "-9223372036854775808", true},
    RequestIdCase{"Zero", "0", true},
    RequestIdCase{"OneAboveTheLargest", "9223372036854775808", false},
    RequestIdCase{"OneBelowTheSmallest", "-9223372036854775809", false},
    RequestIdCase{"Fraction", "1.5", false},
    RequestIdCase{"Exponent", "1e3", false},
    RequestIdCase{"Text", "\"7\"", false},
    RequestIdCase{"Boolean", "true", false},
    RequestIdCase{"Null", "null", false}),
    CaseName{});

TEST_F(ControlSocketTest, BurstOfTenThousandRequestsIsAnsweredInOrder)
{
    SocatClient client(socketPath);
    QByteArray burst;
    // Odd ids send get_state and even ids send dismiss. With no message open, dismiss is refused,
    // but it is still answered: id 1 gets state, id 2 gets an error.
    for (int id = 1; id <= 10000; ++id)
        burst += "{\"command\":[\"" + QByteArray(id % 2 ? "get_state" : "dismiss") + "\"],\"request_id\":"
            + QByteArray::number(id) + "}\n";
    // The whole burst goes out in one write, so the console reads many requests per chunk.
    client.process.write(burst);
    client.endInput(); // socat closes its sending side; the replies still come
    int answered = 0;
    // Each reply may take up to 10 s. Reply n must carry request_id n, so nothing is skipped,
    // repeated or reordered.
    while (const auto reply = client.nextLine(10000)) {
        ASSERT_EQ((*reply)[QStringLiteral("request_id")].toInt(), answered + 1);
        ++answered;
        if (answered == 10000)
            break;
    }
    EXPECT_EQ(answered, 10000);
    // A new client connecting afterwards is still served and can change the screen.
    SocatClient other(socketPath);
    EXPECT_EQ(errorOf(other.call(command({"set", "A", "flow rate", "3"}))), QStringLiteral("success"));
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("3"));
}

// A subscriber that sends its last requests and closes its sending side gets
// every reply, also that of a request whose events come before its reply.
TEST_F(ControlSocketTest, SubscriberThatEndsSendingGetsEveryReply)
{
    RawClient client(socketPath);
    ASSERT_TRUE(client.connected());
    // Both requests go out together before anything is read. The set's fields events come before
    // its own reply.
    client.send("{\"command\":[\"subscribe\"],\"request_id\":1}\n"
                "{\"command\":[\"set\",\"A\",\"flow rate\",\"2\"],\"request_id\":2}\n");
    client.endSending();
    std::vector<std::string> replies;
    // Reading continues until the console closes the connection, after it has answered everything
    // sent.
    while (const auto line = client.nextLine()) {
        const QJsonObject reply = QJsonDocument::fromJson(*line).object();
        if (!reply.contains(QStringLiteral("event")))
            replies.push_back(std::to_string(reply[QStringLiteral("request_id")].toInt()) + ' '
                              + errorOf(reply).toStdString());
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"1 success", "2 success"}));
    EXPECT_EQ(edit(FLOW_RATE_A)->text(), QStringLiteral("2"));
}

TEST_F(ControlSocketTest, SubscriberThatNeverReadsIsDroppedAtTheBound)
{
    RawClient deaf(socketPath);
    ASSERT_TRUE(deaf.connected());
    deaf.send("{\"command\":[\"subscribe\"]}\n");
    // Waiting until the server counts the subscriber keeps the count of 2 below meaningful.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.clientCount() == 1; }, 2000));
    SocatClient driver(socketPath);
    // Each change gives a fields and a remaining event to the deaf subscriber.
    for (int i = 0; i < 20000 && server.clientCount() == 2; ++i)
        ASSERT_EQ(errorOf(driver.call(QJsonArray{"set", "A", "target value", QString::number(i % 2 ? 12 : 7)})),
                  QStringLiteral("success"));
    EXPECT_EQ(server.clientCount(), 1u);
    // Dropping the deaf subscriber leaves the driver's connection working.
    EXPECT_EQ(errorOf(driver.call(command({"get_state"}))), QStringLiteral("success"));
}

TEST_F(ControlSocketTest, SeventeenthClientIsTurnedAway)
{
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<RawClient>(socketPath));
        clients.back()->send("{\"command\":[\"get_state\"],\"request_id\":1}\n");
        // A round trip per client proves the server has accepted all 16 before the seventeenth
        // connects.
        ASSERT_TRUE(clients.back()->nextLine()) << i;
    }
    RawClient seventeenth(socketPath);
    const auto refusal = seventeenth.nextLine();
    ASSERT_TRUE(refusal);
    // The refusal is a single line with no request_id, after which the console closes the
    // connection.
    EXPECT_EQ(*refusal, QByteArray("{\"error\":\"too many clients: at most 16 at once\"}"));
    EXPECT_TRUE(seventeenth.closedByConsole());

    // Closing one client frees a place, and the next connection is served.
    clients.front()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.clientCount() == 15; }, 2000));
    SocatClient next(socketPath);
    EXPECT_EQ(errorOf(next.call(command({"get_state"}))), QStringLiteral("success"));
}

TEST_F(ControlSocketTest, DisconnectMidRequestCarriesNothingOut)
{
    {
        // The block scope ends this client, so the settings stay ready for a run while no client
        // holds the socket.
        SocatClient client(socketPath);
        setTwoMinuteRunOfA(client);
    }
    RawClient leaving(socketPath);
    // The run request arrives in two pieces and never ends with a newline, so it is never a whole
    // request.
    leaving.send("{\"command\":[\"ru");
    QTest::qWait(50);
    leaving.send("n\"]");
    leaving.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.clientCount() == 0; }, 2000));
    // The extra 100 ms gives any late handling of the partial line time to show before the checks.
    QTest::qWait(100);
    EXPECT_EQ(session.job(), Session::Job::None);
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Ready"));
    SocatClient next(socketPath);
    EXPECT_EQ(errorOf(next.call(command({"get_state"}))), QStringLiteral("success"));
}

// A console killed with its socket open leaves the file; the next one takes the place.
TEST(ControlSocketPlaceTest, SocketLeftByAKilledConsoleIsReplaced)
{
    QTemporaryDir runtime;
    const QString folder = runtime.path() + QStringLiteral("/pump-console");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/control");
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zeroed and at most sizeof sun_path − 1 bytes are copied, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path.toLocal8Bit().constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(left); // the file stays, with no one listening
    ASSERT_TRUE(QFile::exists(path));

    SimulatedPumpPort port;
    JobThread link{port};
    QtSessionLoop loop;
    QtProgramFileStore store;
    Session session{loop, link, store};
    // An empty port name is enough; this test only checks that listen takes over the path.
    ControlServer server{session, [] { return std::string(); }};
    ASSERT_EQ(server.listen(path.toStdString()), std::nullopt);
    SocatClient client(path);
    EXPECT_EQ(errorOf(client.call(command({"get_state"}))), QStringLiteral("success"));
}

TEST_F(ControlSocketTest, OnlyThisAccountCanConnect)
{
    struct stat folder {}, socket {};
    ASSERT_EQ(::stat(QFileInfo(socketPath).path().toLocal8Bit().constData(), &folder), 0);
    ASSERT_EQ(::stat(socketPath.toLocal8Bit().constData(), &socket), 0);
    // Masking with 0777 drops the file-type bits, leaving the folder owner-only (0700) and the
    // socket owner read/write (0600).
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(socket.st_mode & 0777, 0600u);
    if (::geteuid() != 0)
        GTEST_SKIP() << "connecting as another account needs root to become one";
    // The runtime folder itself is open to all, as a shared /tmp would be.
    ::chmod(runtime.path().toLocal8Bit().constData(), 0755);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed before the user, since a process that has left root can no longer
        // change its group. _exit skips the destructors and exit handlers inherited from the
        // parent.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        RawClient other(socketPath);
        ::_exit(!other.connected() && other.connectError() == EACCES ? 0 : 1);
    }
    int status = 0;
    // WNOHANG keeps the poll from blocking, so Qt events keep flowing while the child tries to
    // connect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another account connected; 2: could not become another account";
}

// The README's Python example, as a user copies it, against this console.
TEST_F(ControlSocketTest, ReadmePythonExampleRunsToTheEnd)
{
    QFile readme(QStringLiteral(PUMP_README));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The non-greedy match takes the first python code block in the README.
    const auto match = QRegularExpression(QStringLiteral("```python\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption).match(text);
    ASSERT_TRUE(match.hasMatch());
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // XDG_RUNTIME_DIR points at the fixture's folder, where the example is expected to find the
    // console's socket.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    python.setProcessEnvironment(environment);
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), match.captured(1)});
    ASSERT_TRUE(python.waitForStarted());
    // Up to 20 s for the whole run. The Qt loop keeps serving the socket meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return python.state() == QProcess::NotRunning; }, 20000));
    const QString output = QString::fromUtf8(python.readAllStandardOutput());
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("'outcome': 'completed'"))) << output.toStdString();
    // The script's last output must be the statuses of both channels once A has completed.
    EXPECT_TRUE(output.trimmed().endsWith(QStringLiteral("{'A': 'Program Completed', 'B': 'Ready'}")))
        << output.toStdString();
    EXPECT_EQ(label(STATUS_A)->text(), QStringLiteral("Program Completed"));
}

struct CtlCase {
    const char* name;
    std::vector<const char*> args;
    bool consoleListens;
    int exitCode;
    // An empty text matches any output, so the Set case checks only the exit code.
    const char* output; // what standard output or standard error begins with
};

class PumpCtlTest : public ControlSocketTest, public ::testing::WithParamInterface<CtlCase> {};

TEST_P(PumpCtlTest, ExitStatusTellsTheOutcome)
{
    const CtlCase& c = GetParam();
    QTemporaryDir elsewhere;
    QProcess ctl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no console listening, the tool gets an empty folder of its own as its runtime folder.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.consoleListens ? runtime.path() : elsewhere.path());
    ctl.setProcessEnvironment(environment);
    QStringList args;
    for (const char* arg : c.args)
        args.append(QString::fromUtf8(arg));
    ctl.start(QStringLiteral(PUMP_CTL), args);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(ctl.exitCode(), c.exitCode);
    // Standard output and standard error are joined, so a case's text may come from either stream.
    const QString printed = QString::fromUtf8(ctl.readAllStandardOutput() + ctl.readAllStandardError());
    EXPECT_EQ(printed.left(static_cast<qsizetype>(std::strlen(c.output))), QString::fromUtf8(c.output))
        << printed.toStdString();
}

// Exit codes in these cases: 0 for success, 1 for an error reply, 2 for bad usage, 3 when no
// console listens.
INSTANTIATE_TEST_SUITE_P(Cases, PumpCtlTest, ::testing::Values(
    CtlCase{"GetState", {"get_state"}, true, 0, "{\n    \"fields\""},
    CtlCase{"Set", {"set", "A", "flow rate", "2"}, true, 0, ""},
    CtlCase{"ErrorReply", {"dismiss"}, true, 1, "pump-ctl: No job message is open."},
    CtlCase{"NoConsole", {"get_state"}, false, 3, "pump-ctl: no console is listening"},
    CtlCase{"NoCommand", {}, true, 2, "Usage: pump-ctl"},
    CtlCase{"Version", {"--version"}, false, 0, "pump-ctl 1."}),
    CaseName{});

} // namespace
