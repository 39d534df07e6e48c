#pragma once

#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console_observer.h"
#include "job_console.h"

class ConsoleChangeQueue;
class ConsoleControls;
class QMessageBox;
class QWidget;
class SecondTimer;

// What a job does to the console, handed over from the job thread to the
// console thread. Every change a job makes goes through postToConsole into the
// ConsoleChangeQueue and is applied on the console thread, in call order.
//
// Why the job thread never calls Qt: the console's widgets, its timers and its
// message boxes belong to the console thread, and Qt lets a widget be touched
// from that thread only; the jobs are also standard C++ that build without Qt.
// So a job's change is a plain closure put on a locked queue, and every Qt call
// it leads to runs on the console thread.
class ConsoleJobBridge : public JobConsole {
public:
    ConsoleJobBridge(QWidget& console, const ConsoleControls& controls, std::array<SecondTimer*, 2> timers);

    // Whether a job's changes wait to be applied on the console thread.
    bool hasPendingChanges() const;
    // Console thread, from the data exchanges: the `selected` a job reads.
    void mirrorSelected(Channel channel, int selected);
    // Console thread: while a job's message box is open, brings it in front with
    // the keyboard and returns true; false when none is open.
    bool bringMessageForward();
    // Console thread: the text of the job's open message box, if one is open,
    // and OK pressed on it (false when none is open).
    std::optional<std::string> openMessageText() const;
    bool dismissMessage();

    // Console thread: who is told of what the console shows; nullptr for no one.
    void setObserver(ConsoleObserver* observer);
    ConsoleObserver* observer() const { return observer_; }
    // A job was handed to the link (console thread); a job has ended (job thread,
    // told on the console thread after the job's last change).
    void jobStarted(JobKind kind);
    void jobEnded(JobKind kind, const JobResult& result);

    // Callable from the job thread and from the console thread.
    void setStatus(Channel channel, const std::string& text) override;
    void setRemainingTime(Channel channel, const std::string& text) override;
    void enableCheckBox(Channel channel, bool enabled) override;
    void startTimer(Channel channel) override;
    void stopTimer(Channel channel) override;
    // Returns once the operator has dismissed the box, which does not block the
    // console's own input.
    void showMessage(const std::string& text) override;
    int selected(Channel channel) const override;
    void detach() override;
    // Console thread, once no job runs any more: the console, still there after
    // a detach, takes the changes of the jobs to come again.
    void attach();

private:
    // A job's wait for the operator to dismiss its message box.
    struct Dismissal {
        std::promise<void> promise;
        std::atomic<bool> done{false};
        void signal()
        {
            if (!done.exchange(true))
                promise.set_value();
        }
    };

    void postToConsole(std::function<void()> change);
    void showJobMessageBox(const std::string& text, std::function<void()> dismissed);

    QWidget& console_;
    const ConsoleControls& controls_;
    std::array<SecondTimer*, 2> timers_;
    ConsoleChangeQueue* changes_;
    std::array<std::atomic<int>, 2> selectedMirror_{};
    QPointer<QMessageBox> openMessage_;
    ConsoleObserver* observer_ = nullptr;
    std::atomic<bool> detached_{false};
    std::mutex waitingMutex_;
    std::vector<std::weak_ptr<Dismissal>> waiting_; // under waitingMutex_
};
