/*
 * Turns what the console shows into event lines. The constructor copies each channel's fields,
 * remaining time and status, hooks the operator's controls to a zero-delay single-shot timer, and
 * registers as the job bridge's observer; the destructor clears that again. compare sends an event
 * only for a value that differs from its copy and then keeps the new value. The settings and plans
 * copied at a job's start give the volumes reported at its end.
 */
#include "console_watch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "console_job_bridge.h"
#include "control_fields.h"
#include "control_protocol.h"
#include "dispensed_dose.h"
#include "job_outcome.h"
#include "pump_console_dialog.h"

using namespace ConsoleLayout;

namespace {

constexpr std::array<Channel, 2> CHANNELS = {Channel::A, Channel::B};

const char* jobName(JobKind kind) { return kind == JobKind::Run ? "run" : "home"; }
const char* channelName(Channel channel) { return channel == Channel::A ? "A" : "B"; }

QString remainingShown(const PumpConsoleDialog& console, Channel channel)
{
    return qobject_cast<QLabel*>(console.control(channelControls(channel).timeRemaining))->text();
}

} // namespace

ConsoleWatch::ConsoleWatch(PumpConsoleDialog& console) : console_(console)
{
    // Restarting a running single-shot timer only postpones it, so several edits in one reaction
    // lead to one compare once control returns to the event loop.
    compareSoon_.setSingleShot(true);
    compareSoon_.setInterval(0);
    connect(&compareSoon_, &QTimer::timeout, this, &ConsoleWatch::compare);
    for (Channel channel : CHANNELS) {
        const auto i = channelIndex(channel);
        values_[i] = shownValues(console_, channel);
        remaining_[i] = remainingShown(console_, channel);
        status_[i] = qobject_cast<QLabel*>(console_.control(channelControls(channel).status))->text();
    }
    watchControls();
    // From here on the bridge reports statuses, messages and jobs to this watch; the destructor
    // sets the observer back to null.
    console_.jobBridge().setObserver(this);
}

ConsoleWatch::~ConsoleWatch() { console_.jobBridge().setObserver(nullptr); }

void ConsoleWatch::setPublisher(std::function<void(const QByteArray&)> publish) { publish_ = std::move(publish); }

QString ConsoleWatch::status(Channel channel) const { return status_[channelIndex(channel)]; }

// The operator's edits and picks; the data exchanges tell their own changes.
void ConsoleWatch::watchControls()
{
    auto soon = [this] { compareSoon_.start(); };
    for (Channel channel : CHANNELS) {
        // Each field's control is found through a member pointer into the channel's layout ids; a
        // control of another type gets no connection.
        for (const ControlField& field : CONTROL_FIELDS) {
            QWidget* control = console_.control(channelControls(channel).*field.control);
            if (auto* list = qobject_cast<QComboBox*>(control))
                connect(list, &QComboBox::currentIndexChanged, this, soon);
            else if (auto* edit = qobject_cast<QLineEdit*>(control))
                connect(edit, &QLineEdit::textChanged, this, soon);
            else if (auto* check = qobject_cast<QCheckBox*>(control))
                connect(check, &QCheckBox::toggled, this, soon);
        }
    }
}

void ConsoleWatch::controlsChanged() { compareSoon_.start(); }

void ConsoleWatch::compare()
{
    // Stopping the timer keeps a compare that was called directly from running again once the loop
    // resumes.
    compareSoon_.stop();
    for (Channel channel : CHANNELS) {
        const auto i = channelIndex(channel);
        const QJsonObject values = shownValues(console_, channel);
        if (values != values_[i]) {
            values_[i] = values;
            publish(QStringLiteral("fields"), {{"channel", channelLetter(channel)}, {"values", values}});
        }
        const QString remaining = remainingShown(console_, channel);
        if (remaining != remaining_[i]) {
            remaining_[i] = remaining;
            publish(QStringLiteral("remaining"), {{"channel", channelLetter(channel)}, {"text", remaining}});
        }
    }
}

void ConsoleWatch::statusShown(Channel channel, const std::string& text)
{
    compare();
    // The status copy is taken from the reported text, not read back from the label.
    status_[channelIndex(channel)] = QString::fromStdString(text);
    publish(QStringLiteral("status"), {{"channel", channelLetter(channel)}, {"text", status_[channelIndex(channel)]}});
}

void ConsoleWatch::messageShown(const std::string& text)
{
    compare();
    publish(QStringLiteral("message"), {{"text", QString::fromStdString(text)}});
}

void ConsoleWatch::jobStarted(JobKind kind)
{
    compare();
    // Copied now because the controls may change while the job runs, and jobEnded must work with
    // what the job started with.
    jobRecords_ = console_.state().records;
    jobPlans_ = console_.state().plans;
    publish(QStringLiteral("job_started"), {{"job", QLatin1String(jobName(kind))}});
}

// How the job ended, and what each channel it started dispensed, by the same
// formula as the run history.
void ConsoleWatch::jobEnded(JobKind kind, const JobResult& result)
{
    compare();
    QJsonObject volumes;
    for (Channel channel : CHANNELS) {
        const auto& moved = result.moved[channelIndex(channel)];
        // A channel the job did not move has no entry, and a dose dispensedDose cannot give is
        // left out too, so volumes may be an empty object.
        if (!moved)
            continue;
        const auto dose = dispensedDose(jobRecords_[channelIndex(channel)], jobPlans_[channelIndex(channel)],
                                        moved->milliseconds, moved->lowerBound);
        if (!dose)
            continue;
        volumes[QLatin1String(channelName(channel))] = QJsonObject{
            {"microlitres", dose->microlitres}, {"milliseconds", qint64(dose->milliseconds)},
            {"lower_bound", dose->lowerBound}};
    }
    publish(QStringLiteral("job_ended"), {{"job", QLatin1String(jobName(kind))},
                                          {"outcome", QLatin1String(jobOutcomeName(result.outcome))},
                                          {"volumes", volumes}});
}

void ConsoleWatch::publish(const QString& name, const QJsonObject& fields)
{
    // Without a publisher the event is dropped, but the copies are still kept up to date.
    if (publish_)
        publish_(ControlProtocol::eventLine(name, fields));
}
