/*
 * Implements the console as a listener of the session. The constructor builds the controls, fills
 * both channel panels and status lines from the session, routes the controls and only then
 * subscribes. From then on, session events redraw a channel or a status line, open or close the
 * job's box, or open the sequence window. The operator's input goes the other way: changeValue and
 * the command methods call the session. A refused command is shown modally while the session is
 * held for the operator. The port start-up runs once, on the first show; EXIT and a close request
 * both pass the same job check and close check.
 */
#include "pump_console_dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QSignalBlocker>

#include "app_icon.h"
#include "app_message.h"
#include "console_builder.h"
#include "console_key_filter.h"
#include "console_layout.h"
#include "console_routing.h"
#include "dialog_units.h"
#include "program_file_dialogs.h"
#include "sequence_window.h"
#include "session.h"

using namespace ConsoleLayout;

namespace {

// Both channels in the order A, then B, walked wherever every channel must be drawn.
constexpr std::array<Channel, 2> CHANNELS = {Channel::A, Channel::B};

QString toQt(const std::string& text) { return QString::fromStdString(text); }

// Only a changed text is written, so an edit being typed in keeps its cursor.
void setEditText(QLineEdit& edit, const std::string& text)
{
    if (edit.text() != toQt(text))
        edit.setText(toQt(text));
}

// Rebuilds the items only when their count or any text differs from the session's list, so an
// unchanged list is left alone. It then selects the value's item: with items {"ml","ul"} already
// shown and value "ul", nothing is cleared and the index becomes 1. An empty value, or one not in
// the list (findText gives -1), leaves no item chosen.
void drawList(QComboBox& list, const std::vector<std::string>& items, const std::string& value)
{
    bool same = list.count() == int(items.size());
    for (int i = 0; same && i < list.count(); ++i)
        same = list.itemText(i) == toQt(items[std::size_t(i)]);
    if (!same) {
        list.clear();
        for (const std::string& item : items)
            list.addItem(toQt(item));
    }
    list.setCurrentIndex(value.empty() ? -1 : list.findText(toQt(value)));
}

} // namespace

// The job box is handed the session's dismiss as its callback.
PumpConsoleDialog::PumpConsoleDialog(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), jobMessage_(*this, [this] { session_.dismiss(); })
{
    setWindowTitle(QString::fromLatin1(CAPTION));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFont(dialogFont());
    // Taken after setFont, so the layout's dialog-unit sizes scale with the dialog's own font.
    const DialogUnits units = DialogUnits::of(font());

    // The controls must exist before the fixed size, the drawing and control(), which all find
    // widgets through controls_.
    controls_ = buildConsoleControls(*this, units);
    setFixedSize(units.toPixelsX(WIDTH), units.toPixelsY(HEIGHT));
    // Installed on the whole application, so it sees key events of every object, not only this
    // dialog's.
    qApp->installEventFilter(new ConsoleKeyFilter(*this));
    setWindowIcon(appIcon());
    // The panels show the session's values before the routes are connected, so the first fill
    // cannot travel back to the session as operator input.
    for (Channel channel : CHANNELS) {
        draw(channel);
        drawStatus(channel);
    }
    connectConsoleRoutes(*this, controls_);
    // Subscribed last, so no event arrives before the controls exist and are drawn.
    session_.subscribe(*this);
    control(SYRINGE_VOLUME_A)->setFocus();
}

PumpConsoleDialog::~PumpConsoleDialog()
{
    // Unsubscribed first, so the session no longer calls sessionEvent on a window being destroyed.
    session_.unsubscribe(*this);
    // The base QWidget deletes the children after this body; disconnecting them here keeps their
    // signals from reaching slots of the part of this object already destroyed.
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

// A MessageEvent whose waits flag is false is ignored here. An EnabledEvent redraws both channels,
// since it can change either panel.
void PumpConsoleDialog::sessionEvent(const SessionEvent& event)
{
    if (const auto* fields = std::get_if<FieldsEvent>(&event))
        draw(fields->channel);
    else if (const auto* remaining = std::get_if<RemainingEvent>(&event))
        draw(remaining->channel);
    else if (std::holds_alternative<EnabledEvent>(event))
        std::ranges::for_each(CHANNELS, [this](Channel channel) { draw(channel); });
    else if (const auto* status = std::get_if<StatusEvent>(&event))
        drawStatus(status->channel);
    else if (const auto* message = std::get_if<MessageEvent>(&event); message && message->waits)
        jobMessage_.show(message->text);
    else if (std::holds_alternative<MessageDismissedEvent>(event))
        jobMessage_.close();
    else if (std::holds_alternative<SequenceStartedEvent>(event))
        showSequenceWindow();
}

// Whoever started the sequence (the menu or a client), its window shows it.
void PumpConsoleDialog::showSequenceWindow()
{
    // With WA_DeleteOnClose set by SequenceWindow, closing deletes the old window and the QPointer
    // turns null, so at most one sequence window exists.
    if (sequenceWindow_)
        sequenceWindow_->close();
    sequenceWindow_ = new SequenceWindow(session_, this);
    // Beside the console where the screen has room, so that both are seen.
    const QRect console = frameGeometry();
    // Left edges aligned and 8 pixels under the console's frame: a frame whose bottom is at y=500
    // puts the window at y=508.
    sequenceWindow_->move(console.left(), console.bottom() + 8);
    sequenceWindow_->show();
}

void PumpConsoleDialog::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Run &Sequence..."), this, &PumpConsoleDialog::runSequenceAsking);
    // Started detached from the application's own folder; it is not waited for, and a failed start
    // is not reported.
    menu.addAction(QStringLiteral("Run &History"), this, [] {
        // The run history window is pump-history's, beside this program.
        QProcess::startDetached(QCoreApplication::applicationDirPath() + QStringLiteral("/pump-history"), {});
    });
    menu.exec(event->globalPos());
}

void PumpConsoleDialog::runSequenceAsking()
{
    // The hold lasts only while the modal file dialog is open. An empty path means the dialog was
    // cancelled, and nothing runs.
    session_.holdForOperator(true);
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Run Sequence"), QDir::homePath(),
                                                      QStringLiteral("Sequence Files (*.json)"));
    session_.holdForOperator(false);
    if (!path.isEmpty())
        showRefusal(session_.runSequence(path.toStdString()));
}

// fieldControls lists ChannelControls members in the order of CHANNEL_FIELDS, so index field names
// the member holding that field's control id; the two orders must match. Each widget's signals are
// blocked while it is drawn, so a drawn value is not reported as an operator change. A check box
// is ticked only for "1".
void PumpConsoleDialog::draw(Channel channel)
{
    const ShownChannel& shown = session_.shown(channel);
    const ChannelControls& c = channelControls(channel);
    const int ChannelControls::* const fieldControls[] = {
        &ChannelControls::syringeVolume, &ChannelControls::syringeDiameter, &ChannelControls::flowRate,
        &ChannelControls::flowUnit, &ChannelControls::targetMode, &ChannelControls::targetValue,
        &ChannelControls::targetUnit, &ChannelControls::selected,
    };
    for (std::size_t field = 0; field < CHANNEL_FIELDS.size(); ++field) {
        QWidget* widget = control(c.*fieldControls[field]);
        const QSignalBlocker blocker(widget);
        switch (CHANNEL_FIELDS[field].kind) {
        case FieldKind::List: drawList(*static_cast<QComboBox*>(widget), shown.items[field], shown.value(field)); break;
        case FieldKind::Edit: setEditText(*static_cast<QLineEdit*>(widget), shown.value(field)); break;
        case FieldKind::Check: static_cast<QCheckBox*>(widget)->setChecked(shown.value(field) == "1"); break;
        }
    }
    // Besides the fields: the remaining time, whether the check box can be used, and whether the
    // rest of the panel's controls can be used.
    controls_.label(c.timeRemaining)->setText(toQt(shown.timeRemaining));
    controls_.check(c.selected)->setEnabled(shown.checkBoxEnabled);
    for (int id : panelControls(channel))
        control(id)->setEnabled(shown.panelEnabled);
}

void PumpConsoleDialog::drawStatus(Channel channel)
{
    const int id = channelControls(channel).status;
    QLabel* status = controls_.label(id);
    // The status text passes through shownLabelText with the control's layout entry before it is
    // compared and shown.
    const QString text = shownLabelText(*entryFor(id), toQt(session_.shown(channel).status));
    // A run's end tells the status it already shows again: nothing to paint.
    if (status->text() == text)
        return;
    status->setText(text);
    // Painted now, not on the next pass of the event loop: a message box that
    // opens next would otherwise hold the new status back for as long as the
    // box takes to appear.
    status->repaint();
}

// CHANNEL_FIELDS[field] gives the session the field being changed.
void PumpConsoleDialog::changeValue(Channel channel, std::size_t field, const std::string& text)
{
    // What the hand can enter the session takes; should it refuse, the
    // control shows the session's value again.
    if (!session_.set(channel, CHANNEL_FIELDS[field], text).ok())
        draw(channel);
}

// The result's box kind chooses between the program notice and the application message. The hold
// is released once the modal box has closed.
void PumpConsoleDialog::showRefusal(const CommandResult& result)
{
    if (result.ok())
        return;
    session_.holdForOperator(true);
    if (result.box == RefusalBox::Notice)
        showProgramNotice(this, *result.refusal);
    else
        showAppMessage(this, *result.refusal);
    session_.holdForOperator(false);
}

void PumpConsoleDialog::startRun() { showRefusal(session_.run()); }

void PumpConsoleDialog::startHome() { showRefusal(session_.home()); }

// Stop's result is not looked at.
void PumpConsoleDialog::requestStop() { session_.stop(); }

void PumpConsoleDialog::setVisible(bool visible)
{
    // startedUp_ is set before the start-up runs, so a show reached again from within it does not
    // start the port twice.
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
    // Enter goes to the job box when it is open, else along the console's Enter chain; it never
    // reaches QDialog, which would press a default button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While a job's box is open, Enter is meant for the box: it comes
        // forward with the keyboard, and no button of the console is pressed.
        if (!jobMessage_.bringForward())
            followEnterChain(*this, controls_);
        return;
    case Qt::Key_Escape:
        return; // the keyboard never cancels the console
    default:
        QDialog::keyPressEvent(event);
    }
}

// Any job other than None refuses, and the refusal goes through showRefusal and its hold.
bool PumpConsoleDialog::refusedWhileJobRuns()
{
    if (session_.job() == Session::Job::None)
        return false;
    showRefusal(CommandResult::refused("Please Stop the Running Program"));
    return true;
}

// Same checks as reject, but an allowed exit ends the dialog through accept.
void PumpConsoleDialog::guardedExit()
{
    if (refusedWhileJobRuns())
        return;
    if (mayClose_ && !mayClose_())
        return;
    accept();
}

// Reached by a close request: Escape never gets here, because keyPressEvent swallows it.
void PumpConsoleDialog::reject()
{
    if (refusedWhileJobRuns())
        return;
    if (mayClose_ && !mayClose_())
        return;
    QDialog::reject();
}
