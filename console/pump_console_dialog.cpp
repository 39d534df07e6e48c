/*
 * Implements the pump console window. It builds the controls from the layout, keeps the two
 * channel records in state_, copies them to and from the controls, and routes RUN, HOME and STOP
 * to a JobRunner. Jobs report back through the bridge and the job log, which the constructor
 * creates before the first runner because the runner takes both. Records move between screen and
 * state only through readControls and writeControls, and each copy also updates the bridge's
 * mirror of selected.
 */
#include "pump_console_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <vector>

#include "app_icon.h"
#include "app_message.h"
#include "console_builder.h"
#include "console_job_bridge.h"
#include "console_key_filter.h"
#include "console_layout.h"
#include "console_routing.h"
#include "countdown_clock.h"
#include "dialog_units.h"
#include "job_runner.h"
#include "console_job_log.h"
#include "list_choice.h"
#include "run_plan.h"
#include "second_timer.h"

using namespace ConsoleLayout;

namespace {

constexpr std::array<Channel, 2> CHANNELS = {Channel::A, Channel::B};

QString toQt(const std::string& text) { return QString::fromStdString(text); }

} // namespace

PumpConsoleDialog::PumpConsoleDialog(JobQueue& jobs, QWidget* parent) : QDialog(parent), jobs_(jobs)
{
    setWindowTitle(QString::fromLatin1(CAPTION));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFont(dialogFont());
    // The units come from the font just set, so the layout's dialog units scale with that font.
    const DialogUnits units = DialogUnits::of(font());

    controls_ = buildConsoleControls(*this, units);
    // The window is fixed to the layout's client size, converted to pixels.
    setFixedSize(units.toPixelsX(WIDTH), units.toPixelsY(HEIGHT));

    for (Channel channel : CHANNELS) {
        auto* timer = new SecondTimer(this);
        timers_[channelIndex(channel)] = timer;
        // Each channel's timer ticks its own countdown through timerId.
        connect(timer, &SecondTimer::ticked, this, [this, channel] { tick(state_, timerId(channel), *this); });
    }
    qApp->installEventFilter(new ConsoleKeyFilter(*this));
    // Order matters here. The bridge needs the controls and timers, the log needs the bridge, and
    // useRunner hands jobLog_ to the runner, so each is made after the one before it.
    jobBridge_ = std::make_unique<ConsoleJobBridge>(*this, controls_, timers_);
    jobLog_ = std::make_unique<ConsoleJobLog>(*jobBridge_);
    useRunner(*jobBridge_);
    connectConsoleRoutes(*this, controls_);

    // The start-up state: empty records written, icon, defaults, records written
    // again, no job and no stop pending until RUN or HOME clears it.
    writeControls();
    setWindowIcon(appIcon());
    applyDefaults(state_.record(Channel::A));
    applyDefaults(state_.record(Channel::B));
    writeControls();
    flags_.stopRequested = true;
    flags_.runActive = false;
    control(SYRINGE_VOLUME_A)->setFocus();
}

PumpConsoleDialog::~PumpConsoleDialog()
{
    // The runner is shut down first, before any member it works with is destroyed.
    runner_->shutdown();
    // No tick may reach the records once they are gone.
    for (SecondTimer* timer : timers_)
        timer->stop();
    // The QObject base deletes the child widgets after the members are gone. Cutting their
    // connections to this object keeps a late signal from reaching a handler that uses those
    // members.
    for (QObject* child : children())
        child->disconnect(this);
}

void PumpConsoleDialog::setPortStartUp(std::function<void(QWidget& console)> startUp)
{
    portStartUp_ = std::move(startUp);
}

void PumpConsoleDialog::setCloseCheck(std::function<bool()> mayClose)
{
    mayClose_ = std::move(mayClose);
}

QWidget* PumpConsoleDialog::control(int id) const { return controls_.find(id); }

void PumpConsoleDialog::useRunner(JobConsole& console)
{
    // The new runner reports to the given console and always to jobLog_, which forwards to the
    // history when one is set.
    runner_ = std::make_unique<JobRunner>(flags_, console, jobs_);
    runner_->setJobLog(jobLog_.get());
}

void PumpConsoleDialog::setJobHistory(JobConsole& console, JobLog& log)
{
    // The history log goes ahead of the bridge in jobLog_'s chain, and the runner is rebuilt to
    // talk to the given console instead of the bridge.
    jobLog_->setNext(&log);
    useRunner(console);
}

void PumpConsoleDialog::endJobHistory()
{
    // The shutdown detaches the history and, through it, the bridge, so that a
    // job waiting on its box ends; the console itself stays and takes the jobs
    // that come after.
    runner_->shutdown();
    jobLog_->setNext(nullptr);
    jobBridge_->attach();
    useRunner(*jobBridge_);
}

DosingState& PumpConsoleDialog::state() { return state_; }
JobFlags& PumpConsoleDialog::flags() { return flags_; }
ConsoleJobBridge& PumpConsoleDialog::jobBridge() { return *jobBridge_; }

void PumpConsoleDialog::readControls()
{
    for (Channel channel : CHANNELS) {
        const ChannelControls& c = channelControls(channel);
        PumpChannelSettings& record = state_.record(channel);
        record.syringeVolume = controls_.list(c.syringeVolume)->currentText().toStdString();
        record.syringeDiameter = controls_.edit(c.syringeDiameter)->text().toStdString();
        record.flowRate = controls_.edit(c.flowRate)->text().toStdString();
        record.flowUnit = controls_.list(c.flowUnit)->currentText().toStdString();
        record.targetMode = controls_.list(c.targetMode)->currentText().toStdString();
        record.targetValue = controls_.edit(c.targetValue)->text().toStdString();
        record.targetUnit = controls_.list(c.targetUnit)->currentText().toStdString();
        record.timeRemaining = controls_.label(c.timeRemaining)->text().toStdString();
        record.selected = controls_.check(c.selected)->isChecked() ? 1 : 0;
        // The job thread reads selected from this mirror, not from the check box.
        jobBridge_->mirrorSelected(channel, record.selected);
    }
}

namespace {

// Selects the item the list rule picks for the text; without one the selection
// stays as it was.
void selectByPrefix(QComboBox& list, const std::string& text)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.count(); ++i)
        items.push_back(list.itemText(i).toStdString());
    if (const auto index = listChoice(items, text))
        list.setCurrentIndex(static_cast<int>(*index));
}

// Only a changed text is written, so an edit being typed in keeps its cursor.
void setEditText(QLineEdit& edit, const std::string& text)
{
    if (edit.text() != toQt(text))
        edit.setText(toQt(text));
}

} // namespace

void PumpConsoleDialog::writeControls()
{
    // Every control's signals stay blocked until the blockers go out of scope at the end. Writing
    // a value therefore never triggers the syringe, mode, preview or selection routes.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (const auto& [id, widget] : controls_.all())
        blockers.push_back(std::make_unique<QSignalBlocker>(widget));
    for (Channel channel : CHANNELS) {
        const ChannelControls& c = channelControls(channel);
        PumpChannelSettings& record = state_.record(channel);
        // Lists are set through the list rule on the record's text; edits change only when their
        // text differs.
        selectByPrefix(*controls_.list(c.syringeVolume), record.syringeVolume);
        setEditText(*controls_.edit(c.syringeDiameter), record.syringeDiameter);
        setEditText(*controls_.edit(c.flowRate), record.flowRate);
        selectByPrefix(*controls_.list(c.flowUnit), record.flowUnit);
        selectByPrefix(*controls_.list(c.targetMode), record.targetMode);
        setEditText(*controls_.edit(c.targetValue), record.targetValue);
        selectByPrefix(*controls_.list(c.targetUnit), record.targetUnit);
        controls_.label(c.timeRemaining)->setText(toQt(record.timeRemaining));
        // selected is normalised first, so the record, the check box and the mirror agree.
        record.selected = normalisedSelected(record.selected);
        controls_.check(c.selected)->setChecked(checkBoxTicked(record.selected));
        jobBridge_->mirrorSelected(channel, record.selected);
    }
    // The observer is told once, after both channels are written.
    if (ConsoleObserver* observer = jobBridge_->observer())
        observer->controlsChanged();
}

void PumpConsoleDialog::refillTargetUnits(Channel channel, const std::vector<std::string>& items)
{
    QComboBox* list = controls_.list(channelControls(channel).targetUnit);
    const QSignalBlocker blocker(list);
    list->clear();
    for (const std::string& item : items)
        list->addItem(toQt(item));
    // Index -1 leaves no unit chosen, and the blocker keeps the refill from counting as the
    // operator's choice.
    list->setCurrentIndex(-1);
}

void PumpConsoleDialog::applyChannelSelection(Channel channel)
{
    // The controls are read first, so the record's selected matches the check box just clicked.
    readControls();
    const bool enabled = state_.record(channel).selected != 0;
    // Only the panel's nine controls change; the check box itself stays enabled.
    for (int id : panelControls(channel))
        control(id)->setEnabled(enabled);
    runner_->selectionChanged();
}

void PumpConsoleDialog::startRun()
{
    // planRun either lets the run go ahead, in which case the runner gets state_.plans, or returns
    // the refusal text to show.
    const RunVerdict verdict = planRun(state_, flags_, *this);
    if (verdict.goAhead())
        runner_->startRunJob(state_.plans);
    else
        showAppMessage(*verdict.refusal);
}

void PumpConsoleDialog::startHome()
{
    // homeCommand returns a refusal text when HOME is refused; an empty result means nothing is
    // shown.
    if (const auto refusal = homeCommand(flags_, state_, *runner_))
        showAppMessage(*refusal);
}

void PumpConsoleDialog::requestStop() { runner_->stop(); }

void PumpConsoleDialog::setStatus(Channel channel, const std::string& text)
{
    jobBridge_->setStatus(channel, text);
}

void PumpConsoleDialog::showAppMessage(const std::string& text) { ::showAppMessage(this, text); }

void PumpConsoleDialog::setVisible(bool visible)
{
    // Only the first show runs the port start-up; hiding and showing again does not repeat it.
    if (visible && !startedUp_) {
        startedUp_ = true;
        // Centred first, so the port start-up's boxes open over the console's place.
        adjustPosition(parentWidget());
        if (portStartUp_)
            portStartUp_(*this);
    }
    QDialog::setVisible(visible);
}

void PumpConsoleDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While a job's box is open, Enter is meant for the box: it comes
        // forward with the keyboard, and no button of the console is pressed.
        if (!jobBridge_->bringMessageForward())
            followEnterChain(*this, controls_);
        return;
    case Qt::Key_Escape:
        return; // the keyboard never cancels the console
    default:
        QDialog::keyPressEvent(event);
    }
}

void PumpConsoleDialog::guardedExit()
{
    // Exit is refused while a job is active, before any close check is asked.
    if (flags_.jobActive()) {
        showAppMessage("Please Stop the Running Program");
        return;
    }
    // Reading the controls first lets the close check judge the values on screen. A false answer
    // keeps the console open.
    readControls();
    if (mayClose_ && !mayClose_())
        return;
    accept();
}

void PumpConsoleDialog::reject()
{
    // Closing the window reaches here through QDialog and gets the same refusal while a job runs.
    if (flags_.jobActive()) {
        showAppMessage("Please Stop the Running Program");
        return;
    }
    if (mayClose_ && !mayClose_())
        return;
    QDialog::reject();
}
