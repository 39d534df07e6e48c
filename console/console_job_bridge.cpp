#include "console_job_bridge.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <future>
#include <memory>

#include "app_message.h"
#include "console_builder.h"
#include "console_change_queue.h"
#include "console_controls.h"
#include "console_layout.h"
#include "message_box_caption.h"
#include "second_timer.h"
#include "show_in_front.h"

using namespace ConsoleLayout;

namespace {

QString toQt(const std::string& text) { return QString::fromStdString(text); }

} // namespace

ConsoleJobBridge::ConsoleJobBridge(QWidget& console, const ConsoleControls& controls,
                                   std::array<SecondTimer*, 2> timers)
    : console_(console), controls_(controls), timers_(timers), changes_(new ConsoleChangeQueue(&console))
{
}

bool ConsoleJobBridge::hasPendingChanges() const
{
    return changes_->hasPending();
}

void ConsoleJobBridge::mirrorSelected(Channel channel, int selected)
{
    selectedMirror_[channelIndex(channel)] = selected;
}

bool ConsoleJobBridge::bringMessageForward()
{
    if (!openMessage_ || !openMessage_->isVisible())
        return false;
    showInFront(*openMessage_);
    return true;
}

std::optional<std::string> ConsoleJobBridge::openMessageText() const
{
    if (!openMessage_ || !openMessage_->isVisible())
        return std::nullopt;
    return openMessage_->text().toStdString();
}

bool ConsoleJobBridge::dismissMessage()
{
    if (!openMessage_ || !openMessage_->isVisible())
        return false;
    openMessage_->button(QMessageBox::Ok)->click();
    return true;
}

void ConsoleJobBridge::setObserver(ConsoleObserver* observer) { observer_ = observer; }

void ConsoleJobBridge::jobStarted(JobKind kind)
{
    if (observer_)
        observer_->jobStarted(kind);
}

void ConsoleJobBridge::jobEnded(JobKind kind, const JobResult& result)
{
    postToConsole([this, kind, result] {
        if (observer_)
            observer_->jobEnded(kind, result);
    });
}

void ConsoleJobBridge::postToConsole(std::function<void()> change)
{
    if (detached_)
        return;
    if (QThread::currentThread() == console_.thread()) {
        // A change made on the console thread itself takes effect at once,
        // after whatever a job queued before it.
        changes_->applyPending();
        change();
        return;
    }
    changes_->post(std::move(change));
}

void ConsoleJobBridge::setStatus(Channel channel, const std::string& text)
{
    postToConsole([this, channel, text] {
        const int id = channelControls(channel).status;
        QLabel* status = controls_.label(id);
        status->setText(shownLabelText(*entryFor(id), toQt(text)));
        // Painted now, not on the next pass of the event loop: a message box
        // that the same batch opens next would otherwise hold the new status
        // back for as long as the box takes to appear.
        status->repaint();
        if (observer_)
            observer_->statusShown(channel, text);
    });
}

void ConsoleJobBridge::setRemainingTime(Channel channel, const std::string& text)
{
    postToConsole([this, channel, text] {
        QLabel* clock = controls_.label(channelControls(channel).timeRemaining);
        clock->setText(toQt(text));
        clock->repaint();
        if (observer_)
            observer_->controlsChanged();
    });
}

void ConsoleJobBridge::enableCheckBox(Channel channel, bool enabled)
{
    postToConsole([this, channel, enabled] { controls_.check(channelControls(channel).selected)->setEnabled(enabled); });
}

void ConsoleJobBridge::startTimer(Channel channel)
{
    postToConsole([this, channel] { timers_[channelIndex(channel)]->start(); });
}

void ConsoleJobBridge::stopTimer(Channel channel)
{
    postToConsole([this, channel] { timers_[channelIndex(channel)]->stop(); });
}

void ConsoleJobBridge::showMessage(const std::string& text)
{
    if (QThread::currentThread() == console_.thread()) {
        showAppMessage(&console_, text);
        return;
    }
    // The box is shown without blocking the console; the job waits until the
    // operator dismisses it, the box is gone, or the console detaches.
    auto dismissal = std::make_shared<Dismissal>();
    std::future<void> dismissed = dismissal->promise.get_future();
    {
        const std::lock_guard lock(waitingMutex_);
        if (detached_)
            return;
        std::erase_if(waiting_, [](const std::weak_ptr<Dismissal>& d) { return d.expired(); });
        waiting_.push_back(dismissal);
    }
    postToConsole([this, text, dismissal] { showJobMessageBox(text, [dismissal] { dismissal->signal(); }); });
    // Once released, nothing of the bridge is touched: a detached console may be gone.
    dismissed.wait();
}

void ConsoleJobBridge::detach()
{
    const std::lock_guard lock(waitingMutex_);
    detached_ = true;
    for (const auto& waiting : waiting_)
        if (const auto dismissal = waiting.lock())
            dismissal->signal();
}

void ConsoleJobBridge::attach()
{
    const std::lock_guard lock(waitingMutex_);
    detached_ = false;
}

// Console thread. dismissed runs once the box is closed or destroyed.
void ConsoleJobBridge::showJobMessageBox(const std::string& text, std::function<void()> dismissed)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), toQt(text),
                                QMessageBox::Ok, &console_);
    box->setWindowModality(Qt::NonModal);
    fitBoxToCaption(*box);
    QObject::connect(box, &QDialog::finished, box, [box, dismissed] {
        dismissed();
        box->deleteLater();
    });
    QObject::connect(box, &QObject::destroyed, [dismissed] { dismissed(); });
    // In front with the keyboard, so Enter dismisses it instead of pressing
    // whatever button the console's focus is on; behind a file dialog or
    // another box that is open, it comes forward as soon as that closes.
    openMessage_ = box;
    showInFront(*box);
    if (observer_)
        observer_->messageShown(text);
}

int ConsoleJobBridge::selected(Channel channel) const
{
    return selectedMirror_[channelIndex(channel)].load();
}
