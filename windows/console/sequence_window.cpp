/*
 * Shows a running sequence's progress, read each time from session_.sequence(). fillSteps writes
 * one table row per unrolled step. draw sets the buttons, the current-step line, the remaining
 * time, the step states and what each channel has dispensed. The start of a sequence refills the
 * table, and a step, clock, end, remaining-time, job-end or ready event redraws it. The buttons
 * call the session's pause, resume or stop and show a refusal in a message box. A progress with an
 * outcome, or none at all, is drawn as ended, and outcome_ keeps the last outcome seen.
 */
#include "sequence_window.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>

#include "app_message.h"
#include "channel_fields.h"
#include "countdown_clock.h"
#include "list_choice.h"
#include "session.h"

namespace {

QString toQt(const std::string& text) { return QString::fromStdString(text); }

// "dose A 1 ml/min to 0.5 ml, B 100 ul/min for 20 Second", "wait 30 s", the operator's text.
QString stepText(const UnrolledStep& step)
{
    // Every action that is neither a wait nor an operator step is read as a dose.
    if (const auto* wait = std::get_if<WaitStep>(&step.action))
        return QStringLiteral("wait %1 s").arg(wait->seconds);
    if (const auto* operatorStep = std::get_if<OperatorStep>(&step.action))
        return QStringLiteral("operator: ") + toQt(operatorStep->text);
    QString text = QStringLiteral("dose");
    const auto& dose = std::get<DoseStep>(step.action);
    for (Channel channel : {Channel::A, Channel::B}) {
        const auto& part = dose.channels[channelIndex(channel)];
        // A channel without a part adds nothing, so a dose naming no channel reads just "dose".
        if (!part)
            continue;
        const PumpChannelSettings& r = part->record;
        // Only the "T_Volume" target mode reads "to"; any other mode reads "for".
        const bool volume = r.targetMode == "T_Volume";
        text += QStringLiteral(" %1 %2 %3 %4 %5 %6")
                    .arg(toQt(std::string(channelLetter(channel))), toQt(r.flowRate), toQt(r.flowUnit),
                         volume ? QStringLiteral("to") : QStringLiteral("for"), toQt(r.targetValue), toQt(r.targetUnit));
    }
    return text;
}

QString dispensedText(const SequenceProgress& progress)
{
    QString text;
    for (Channel channel : {Channel::A, Channel::B}) {
        const auto& dose = progress.dispensed[channelIndex(channel)];
        if (!dose)
            continue;
        char volume[64];
        std::snprintf(volume, sizeof volume, "%s%.6g ul", dose->lowerBound ? "at least " : "", dose->microlitres);
        text += (text.isEmpty() ? QString() : QStringLiteral("   ")) + toQt(std::string(channelLetter(channel)))
            + QStringLiteral(" ") + QString::fromLatin1(volume);
    }
    return text.isEmpty() ? QStringLiteral("nothing yet") : text;
}

} // namespace

SequenceWindow::SequenceWindow(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), current_(new QLabel(this)), remaining_(new QLabel(this)),
      dispensed_(new QLabel(this)), steps_(new QTableWidget(this)), pause_(new QPushButton(tr("&Pause"), this)),
      resume_(new QPushButton(tr("&Resume"), this)), stop_(new QPushButton(tr("S&top"), this))
{
    setWindowTitle(QStringLiteral("Sequence"));
    // Closing deletes the window, and its destructor then unsubscribes from the session.
    setAttribute(Qt::WA_DeleteOnClose);
    steps_->setColumnCount(3);
    steps_->setHorizontalHeaderLabels({QStringLiteral("Step"), QStringLiteral("What"), QStringLiteral("State")});
    steps_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    steps_->setSelectionBehavior(QAbstractItemView::SelectRows);
    steps_->verticalHeader()->hide();
    steps_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    steps_->setAccessibleName(QStringLiteral("Steps"));
    current_->setAccessibleName(QStringLiteral("Current step"));
    remaining_->setAccessibleName(QStringLiteral("Remaining time"));
    dispensed_->setAccessibleName(QStringLiteral("Dispensed so far"));
    // Not auto-default, so Enter with a button focused does not pause, resume or stop the
    // sequence.
    for (QPushButton* button : {pause_, resume_, stop_})
        button->setAutoDefault(false);

    // Captions sit in column 0 with their values spanning columns 1 to 3; the table spans all four
    // columns, and the buttons fill columns 1 to 3 of the last row.
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Current step:"), this), 0, 0);
    layout->addWidget(current_, 0, 1, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Remaining:"), this), 1, 0);
    layout->addWidget(remaining_, 1, 1, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Dispensed:"), this), 2, 0);
    layout->addWidget(dispensed_, 2, 1, 1, 3);
    layout->addWidget(steps_, 3, 0, 1, 4);
    layout->addWidget(pause_, 4, 1);
    layout->addWidget(resume_, 4, 2);
    layout->addWidget(stop_, 4, 3);
    resize(560, 420);

    connect(pause_, &QPushButton::clicked, this, [this] { act(&Session::pause); });
    connect(resume_, &QPushButton::clicked, this, [this] { act(&Session::resume); });
    connect(stop_, &QPushButton::clicked, this, [this] { act(&Session::stop); });
    // Subscribed before the first fill and draw, so no event between reading and subscribing is
    // lost.
    session_.subscribe(*this);
    fillSteps();
    draw();
}

SequenceWindow::~SequenceWindow() { session_.unsubscribe(*this); }

// Calls the given Session member on session_; unlike the console's showRefusal, no hold is taken
// while the refusal box is open.
void SequenceWindow::act(CommandResult (Session::*command)())
{
    const CommandResult result = (session_.*command)();
    if (!result.ok())
        showAppMessage(this, *result.refusal);
}

// Does nothing without a sequence. The title uses the sequence's name, or its file path when the
// name is empty, and stepStates is read at the same row index as the unrolled steps.
void SequenceWindow::fillSteps()
{
    const SequenceProgress* progress = session_.sequence();
    if (!progress)
        return;
    setWindowTitle(QStringLiteral("Sequence - ")
                   + toQt(progress->sequence.name.empty() ? progress->path : progress->sequence.name));
    const auto& unrolled = progress->sequence.unrolled;
    steps_->setRowCount(int(unrolled.size()));
    for (std::size_t row = 0; row < unrolled.size(); ++row) {
        steps_->setItem(int(row), 0, new QTableWidgetItem(toQt(unrolled[row].number)));
        steps_->setItem(int(row), 1, new QTableWidgetItem(stepText(unrolled[row])));
        steps_->setItem(int(row), 2, new QTableWidgetItem(toQt(progress->stepStates[row])));
    }
    steps_->resizeColumnToContents(0);
}

// The checks are separate ifs, so a SequenceEndedEvent both stores its outcome and redraws.
void SequenceWindow::sessionEvent(const SessionEvent& event)
{
    if (std::holds_alternative<SequenceStartedEvent>(event))
        fillSteps();
    if (const auto* ended = std::get_if<SequenceEndedEvent>(&event))
        outcome_ = ended->outcome;
    if (std::holds_alternative<SequenceStepEvent>(event) || std::holds_alternative<SequenceClockEvent>(event)
        || std::holds_alternative<SequenceEndedEvent>(event) || std::holds_alternative<RemainingEvent>(event)
        || std::holds_alternative<JobEndedEvent>(event) || std::holds_alternative<ReadyEvent>(event))
        draw();
}

void SequenceWindow::draw()
{
    const SequenceProgress* progress = session_.sequence();
    // Running means a progress exists and has no outcome yet. Pause needs Running or Waiting;
    // Resume needs Paused or WaitingForOperator.
    const bool runs = progress && !progress->outcome;
    pause_->setEnabled(runs && (progress->state == SequenceProgress::State::Running
                                || progress->state == SequenceProgress::State::Waiting));
    resume_->setEnabled(runs && (progress->state == SequenceProgress::State::Paused
                                 || progress->state == SequenceProgress::State::WaitingForOperator));
    stop_->setEnabled(runs);
    // Ended: the progress's outcome replaces the stored one. Without a progress, the last stored
    // outcome stays, and an empty one reads "over". Every row's state is rewritten once more.
    if (!runs) {
        if (progress)
            outcome_ = *progress->outcome;
        current_->setText(QStringLiteral("The sequence ended: ") + toQt(outcome_.empty() ? "over" : outcome_));
        remaining_->clear();
        if (progress)
            for (std::size_t row = 0; row < progress->stepStates.size(); ++row)
                if (QTableWidgetItem* item = steps_->item(int(row), 2))
                    item->setText(toQt(progress->stepStates[row]));
        if (progress)
            dispensed_->setText(dispensedText(*progress));
        return;
    }
    // Only the current step changes state; the rows it passed since the last
    // draw are written once more, so a long sequence costs no more per event.
    for (std::size_t row = std::min(drawnStep_, progress->current); row <= progress->current; ++row)
        if (QTableWidgetItem* item = steps_->item(int(row), 2))
            item->setText(toQt(progress->stepStates[row]));
    drawnStep_ = progress->current;
    const int row = int(progress->current);
    steps_->selectRow(row);
    QString current = toQt(progress->step().number) + QStringLiteral(", ") + toQt(progress->stateText());
    if (const auto text = progress->operatorText())
        current += QStringLiteral(": ") + toQt(*text);
    current_->setText(current);
    // A wait's time left is formatted through setClock into a scratch record's timeRemaining.
    if (std::holds_alternative<WaitStep>(progress->step().action)) {
        CountdownClock clock;
        PumpChannelSettings shown;
        setClock(clock, shown, progress->waitLeft);
        remaining_->setText(toQt(shown.timeRemaining));
    } else if (std::holds_alternative<DoseStep>(progress->step().action)) {
        const auto& dose = std::get<DoseStep>(progress->step().action);
        QString text;
        for (Channel channel : {Channel::A, Channel::B})
            if (dose.channels[channelIndex(channel)])
                text += (text.isEmpty() ? QString() : QStringLiteral("   ")) + toQt(std::string(channelLetter(channel)))
                    + QStringLiteral(" ") + toQt(session_.shown(channel).timeRemaining);
        remaining_->setText(text);
    } else {
        // Any other step waits for the operator and has no time of its own.
        remaining_->setText(QStringLiteral("until the operator goes on"));
    }
    dispensed_->setText(dispensedText(*progress));
}
