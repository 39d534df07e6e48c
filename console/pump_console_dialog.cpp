#include "pump_console_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>

#include <array>
#include <atomic>
#include <future>
#include <map>
#include <vector>

#include "app_icon.h"
#include "caption_frame.h"
#include "console_change_queue.h"
#include "console_key_filter.h"
#include "console_layout.h"
#include "countdown_clock.h"
#include "dialog_units.h"
#include "enter_chain.h"
#include "job_runner.h"
#include "program_commands.h"
#include "run_plan.h"
#include "second_timer.h"
#include "syringe_catalogue.h"

using namespace ConsoleLayout;

namespace {

constexpr std::array<Channel, 2> CHANNELS = {Channel::A, Channel::B};

QString toQt(const std::string& text) { return QString::fromStdString(text); }

// A status line whose ampersand marks a mnemonic shows the text without it ("&&"
// shows one ampersand).
QString withoutMnemonicMarks(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        else if (text[i] == QLatin1Char('&'))
            continue;
        shown += text[i];
    }
    return shown;
}

QWidget* createControl(const LayoutEntry& entry, QWidget* parent)
{
    const QString text = QString::fromUtf8(entry.text);
    switch (entry.kind) {
    case Kind::List: {
        auto* list = new QComboBox(parent);
        list->setEditable(false);
        for (const char* item : initialItems(entry.id))
            list->addItem(QString::fromUtf8(item));
        list->setCurrentIndex(-1);
        return list;
    }
    case Kind::Edit:
        return new QLineEdit(parent);
    case Kind::Check:
        return new QCheckBox(text, parent);
    case Kind::Button: {
        auto* button = new QPushButton(text, parent);
        // None of the buttons is the default; Enter reaches the console's own
        // handler instead, which knows RUN, HOME, STOP and EXIT.
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    case Kind::Frame:
        return new CaptionFrame(text, entry.raised, parent);
    case Kind::Label:
    case Kind::Clock:
    case Kind::Status: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        if (entry.kind != Kind::Label)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(entry.kind == Kind::Clock ? Qt::AlignCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
        label->setText(entry.id == 1042 ? withoutMnemonicMarks(text) : text);
        return label;
    }
    }
    return nullptr;
}

// A list's table height includes its opened list; closed, it keeps its own height.
QRect placeFor(const LayoutEntry& entry, const DialogUnits& units, const QWidget& widget)
{
    QRect place = units.toPixels(entry.x, entry.y, entry.w, entry.h);
    if (entry.kind == Kind::List)
        place.setHeight(widget.sizeHint().height());
    return place;
}

// Creates every control of the layout on the console, in creation and tab
// order, the frames beneath the rest; returns the addressed ones by id.
std::map<int, QWidget*> buildControls(QWidget& console, const DialogUnits& units)
{
    std::map<int, QWidget*> controls;
    QWidget* previous = nullptr;
    std::vector<QWidget*> frameWidgets;
    using Table = std::span<const LayoutEntry> (*)();
    for (const Table table : {Table{&inputs}, Table{&statics}, Table{&frames}}) {
        for (const LayoutEntry& entry : table()) {
            QWidget* widget = createControl(entry, &console);
            widget->setGeometry(placeFor(entry, units, *widget));
            if (entry.id != NO_ID) {
                widget->setObjectName(QString::number(entry.id));
                widget->setProperty("controlId", entry.id);
                controls[entry.id] = widget;
            }
            if (entry.kind == Kind::Frame)
                frameWidgets.push_back(widget);
            else if (table == Table{&inputs}) {
                widget->setFocusPolicy(Qt::StrongFocus);
                if (previous)
                    QWidget::setTabOrder(previous, widget);
                previous = widget;
            }
        }
    }
    // The outer frame lowest.
    for (auto frame = frameWidgets.rbegin(); frame != frameWidgets.rend(); ++frame)
        (*frame)->lower();
    return controls;
}

} // namespace

struct PumpConsoleDialog::Ui {
    Ui(PumpConsoleDialog& console, JobThread& link) : runner(flags, console, link) {}

    DosingState state;
    JobFlags flags;
    JobRunner runner;
    std::map<int, QWidget*> controls;
    std::array<SecondTimer*, 2> timers{};
    ConsoleChangeQueue* jobChanges = nullptr;
    std::array<std::atomic<int>, 2> selectedMirror{};
    std::function<void(QWidget&)> portStartUp;
    ProgramCommands* programCommands = nullptr;
    bool startedUp = false;

    template <typename T> T* get(int id) const { return static_cast<T*>(controls.at(id)); }
    QComboBox* list(int id) const { return get<QComboBox>(id); }
    QLineEdit* edit(int id) const { return get<QLineEdit>(id); }
    QLabel* label(int id) const { return get<QLabel>(id); }
    QCheckBox* check(int id) const { return get<QCheckBox>(id); }
};

PumpConsoleDialog::PumpConsoleDialog(JobThread& link, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui>(*this, link))
{
    setWindowTitle(QString::fromLatin1(CAPTION));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFont(dialogFont());
    const DialogUnits units = DialogUnits::of(font());

    ui_->controls = buildControls(*this, units);
    setFixedSize(units.toPixelsX(WIDTH), units.toPixelsY(HEIGHT));

    for (Channel channel : CHANNELS) {
        auto* timer = new SecondTimer(this);
        ui_->timers[channelIndex(channel)] = timer;
        connect(timer, &SecondTimer::ticked, this, [this, channel] {
            tick(ui_->state, timerId(channel), *this);
        });
    }
    qApp->installEventFilter(new ConsoleKeyFilter(*this));
    ui_->jobChanges = new ConsoleChangeQueue([this] { return ui_->flags.jobActive(); }, this);
    connectRoutes();

    // The start-up state: empty records written, icon, defaults, records written
    // again, no job and no stop pending until RUN or HOME clears it.
    writeControls();
    setWindowIcon(appIcon());
    applyDefaults(ui_->state.record(Channel::A));
    applyDefaults(ui_->state.record(Channel::B));
    writeControls();
    ui_->flags.stopRequested = true;
    ui_->flags.runActive = false;
    control(1000)->setFocus();
}

PumpConsoleDialog::~PumpConsoleDialog()
{
    // No tick may reach the records once they are gone.
    for (SecondTimer* timer : ui_->timers)
        timer->stop();
    for (QObject* child : children())
        child->disconnect(this);
}

void PumpConsoleDialog::setPortStartUp(std::function<void(QWidget& console)> startUp)
{
    ui_->portStartUp = std::move(startUp);
}

void PumpConsoleDialog::setProgramCommands(ProgramCommands* commands)
{
    ui_->programCommands = commands;
}

QWidget* PumpConsoleDialog::control(int id) const
{
    const auto found = ui_->controls.find(id);
    return found == ui_->controls.end() ? nullptr : found->second;
}

DosingState& PumpConsoleDialog::state() { return ui_->state; }
JobFlags& PumpConsoleDialog::flags() { return ui_->flags; }

// ---- Data exchange -------------------------------------------------------

void PumpConsoleDialog::readControls()
{
    for (Channel channel : CHANNELS) {
        const ChannelControls& c = channelControls(channel);
        PumpChannelSettings& record = ui_->state.record(channel);
        record.syringeVolume = ui_->list(c.syringeVolume)->currentText().toStdString();
        record.syringeDiameter = ui_->edit(c.syringeDiameter)->text().toStdString();
        record.flowRate = ui_->edit(c.flowRate)->text().toStdString();
        record.flowUnit = ui_->list(c.flowUnit)->currentText().toStdString();
        record.targetMode = ui_->list(c.targetMode)->currentText().toStdString();
        record.targetValue = ui_->edit(c.targetValue)->text().toStdString();
        record.targetUnit = ui_->list(c.targetUnit)->currentText().toStdString();
        record.timeRemaining = ui_->label(c.timeRemaining)->text().toStdString();
        record.selected = ui_->check(c.selected)->isChecked() ? 1 : 0;
        ui_->selectedMirror[channelIndex(channel)] = record.selected;
    }
}

namespace {

// Selects the first item from the top that begins with the text, regardless of
// case; without such an item the selection stays as it was.
void selectByPrefix(QComboBox& list, const std::string& text)
{
    const QString prefix = toQt(text);
    if (prefix.isEmpty())
        return;
    for (int i = 0; i < list.count(); ++i) {
        if (list.itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            list.setCurrentIndex(i);
            return;
        }
    }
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
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (const auto& [id, widget] : ui_->controls)
        blockers.push_back(std::make_unique<QSignalBlocker>(widget));
    for (Channel channel : CHANNELS) {
        const ChannelControls& c = channelControls(channel);
        PumpChannelSettings& record = ui_->state.record(channel);
        selectByPrefix(*ui_->list(c.syringeVolume), record.syringeVolume);
        setEditText(*ui_->edit(c.syringeDiameter), record.syringeDiameter);
        setEditText(*ui_->edit(c.flowRate), record.flowRate);
        selectByPrefix(*ui_->list(c.flowUnit), record.flowUnit);
        selectByPrefix(*ui_->list(c.targetMode), record.targetMode);
        setEditText(*ui_->edit(c.targetValue), record.targetValue);
        selectByPrefix(*ui_->list(c.targetUnit), record.targetUnit);
        ui_->label(c.timeRemaining)->setText(toQt(record.timeRemaining));
        if (record.selected < 0 || record.selected > 2)
            record.selected = 0;
        ui_->check(c.selected)->setChecked(record.selected != 0);
        ui_->selectedMirror[channelIndex(channel)] = record.selected;
    }
}

void PumpConsoleDialog::refillTargetUnits(Channel channel, const std::vector<std::string>& items)
{
    QComboBox* list = ui_->list(channelControls(channel).targetUnit);
    const QSignalBlocker blocker(list);
    list->clear();
    for (const std::string& item : items)
        list->addItem(toQt(item));
    list->setCurrentIndex(-1);
}

// ---- Routing ---------------------------------------------------------------

void PumpConsoleDialog::connectRoutes()
{
    // An exchange blocks the controls' signals, so no reaction runs from it.
    auto button = [this](int id) { return ui_->get<QPushButton>(id); };

    connect(button(1009), &QPushButton::clicked, this, [this] {
        const RunVerdict verdict = planRun(ui_->state, ui_->flags, *this);
        if (verdict.goAhead()) {
            ui_->jobChanges->expectChanges();
            ui_->runner.startRunJob(ui_->state.plans);
        }
        else
            showAppMessage(*verdict.refusal);
    });
    connect(button(1008), &QPushButton::clicked, this, [this] {
        ui_->jobChanges->expectChanges();
        if (const auto refusal = homeCommand(ui_->flags, ui_->state, ui_->runner))
            showAppMessage(*refusal);
    });
    connect(button(1010), &QPushButton::clicked, this, [this] { ui_->runner.stop(); });
    connect(button(1011), &QPushButton::clicked, this, [this] { guardedExit(); });
    connect(button(1051), &QPushButton::clicked, this, [this] {
        if (ui_->programCommands)
            ui_->programCommands->load();
    });
    connect(button(1049), &QPushButton::clicked, this, [this] {
        if (ui_->programCommands)
            ui_->programCommands->save();
    });
    connect(button(1050), &QPushButton::clicked, this, [this] {
        if (ui_->programCommands)
            ui_->programCommands->saveAs();
    });

    for (Channel channel : CHANNELS) {
        const ChannelControls& c = channelControls(channel);
        auto preview = [this, channel] { previewRemainingTime(ui_->state, channel, *this); };
        connect(ui_->list(c.syringeVolume), &QComboBox::activated, this,
                [this, channel] { selectSyringe(ui_->state, channel, *this); });
        connect(ui_->list(c.targetMode), &QComboBox::activated, this,
                [this, channel] { changeTargetMode(ui_->state, channel, *this); });
        connect(ui_->list(c.flowUnit), &QComboBox::activated, this, preview);
        connect(ui_->list(c.targetUnit), &QComboBox::activated, this, preview);
        connect(ui_->edit(c.flowRate), &QLineEdit::textChanged, this, preview);
        connect(ui_->edit(c.targetValue), &QLineEdit::textChanged, this, preview);
        connect(ui_->check(c.selected), &QCheckBox::clicked, this, [this, channel] {
            applyChannelSelection(channel);
            ui_->runner.selectionChanged();
        });
    }
}

void PumpConsoleDialog::applyChannelSelection(Channel channel)
{
    readControls();
    const bool enabled = ui_->state.record(channel).selected != 0;
    for (int id : panelControls(channel))
        control(id)->setEnabled(enabled);
}

void PumpConsoleDialog::showAppMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), toQt(text),
                    QMessageBox::Ok, this);
    box.exec();
}

// ---- Keyboard and closing ------------------------------------------------

void PumpConsoleDialog::setVisible(bool visible)
{
    if (visible && !ui_->startedUp) {
        ui_->startedUp = true;
        // Centred first, so the port start-up's boxes open over the console's place.
        adjustPosition(parentWidget());
        if (ui_->portStartUp)
            ui_->portStartUp(*this);
    }
    QDialog::setVisible(visible);
}

void PumpConsoleDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onEnterKey();
        return;
    case Qt::Key_Escape:
        return; // the keyboard never cancels the console
    default:
        QDialog::keyPressEvent(event);
    }
}

void PumpConsoleDialog::onEnterKey()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return;
    const auto step = enterStep(focused->property("controlId").toInt());
    if (!step)
        return;
    using Command = EnterStep::Command;
    switch (step->command) {
    case Command::None:
        if (QWidget* target = control(step->moveTo); target && target->isEnabled())
            target->setFocus(Qt::OtherFocusReason);
        return;
    case Command::Run:
        ui_->get<QPushButton>(1009)->click();
        return;
    case Command::Home:
        ui_->get<QPushButton>(1008)->click();
        return;
    case Command::Stop:
        ui_->get<QPushButton>(1010)->click();
        return;
    case Command::Exit:
        ui_->get<QPushButton>(1011)->click();
        return;
    }
}

void PumpConsoleDialog::guardedExit()
{
    if (ui_->flags.jobActive()) {
        showAppMessage("Please Stop the Running Program");
        return;
    }
    readControls();
    accept();
}

void PumpConsoleDialog::reject()
{
    if (ui_->flags.jobActive()) {
        showAppMessage("Please Stop the Running Program");
        return;
    }
    QDialog::reject();
}

// ---- What jobs do to the console -------------------------------------------

void PumpConsoleDialog::postToConsole(std::function<void()> change)
{
    if (QThread::currentThread() == thread()) {
        // A change made on the console thread itself takes effect at once,
        // after whatever a job queued before it.
        ui_->jobChanges->applyPending();
        change();
        return;
    }
    ui_->jobChanges->post(std::move(change));
}

void PumpConsoleDialog::setStatus(Channel channel, const std::string& text)
{
    postToConsole([this, channel, text] {
        const int id = channelControls(channel).status;
        ui_->label(id)->setText(id == 1042 ? withoutMnemonicMarks(toQt(text)) : toQt(text));
    });
}

void PumpConsoleDialog::setRemainingTime(Channel channel, const std::string& text)
{
    postToConsole([this, channel, text] {
        ui_->label(channelControls(channel).timeRemaining)->setText(toQt(text));
    });
}

void PumpConsoleDialog::enableCheckBox(Channel channel, bool enabled)
{
    postToConsole([this, channel, enabled] {
        ui_->check(channelControls(channel).selected)->setEnabled(enabled);
    });
}

void PumpConsoleDialog::startTimer(Channel channel)
{
    postToConsole([this, channel] { ui_->timers[channelIndex(channel)]->start(); });
}

void PumpConsoleDialog::stopTimer(Channel channel)
{
    postToConsole([this, channel] { ui_->timers[channelIndex(channel)]->stop(); });
}

void PumpConsoleDialog::showMessage(const std::string& text)
{
    if (QThread::currentThread() == thread()) {
        showAppMessage(text);
        return;
    }
    // The box is shown without blocking the console; the job waits until the
    // operator dismisses it, or until the box is gone with the console.
    struct Dismissal {
        std::promise<void> promise;
        bool done = false;
        void signal()
        {
            if (!std::exchange(done, true))
                promise.set_value();
        }
    };
    auto dismissal = std::make_shared<Dismissal>();
    std::future<void> dismissed = dismissal->promise.get_future();
    postToConsole([this, text, dismissal] {
        auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                                    toQt(text), QMessageBox::Ok, this);
        box->setWindowModality(Qt::NonModal);
        connect(box, &QDialog::finished, box, [box, dismissal] {
            dismissal->signal();
            box->deleteLater();
        });
        connect(box, &QObject::destroyed, [dismissal] { dismissal->signal(); });
        // The box takes the keyboard, so Enter dismisses it instead of
        // pressing whatever button the console's focus is on.
        box->show();
        box->raise();
        box->activateWindow();
    });
    dismissed.wait();
}

int PumpConsoleDialog::selected(Channel channel) const
{
    return ui_->selectedMirror[channelIndex(channel)].load();
}
