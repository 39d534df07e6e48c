#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Wakes the thread that owns it from any other thread, without a timer: wake()
// may be called from any thread and calls nothing of Qt there; woken() is raised
// on the owner's thread soon after. Wakes that come before the owner runs give
// one woken(). On Linux the signal is an eventfd watched by a socket notifier, so
// the waking thread only writes to a file descriptor.
class WakeUp : public QObject {
    Q_OBJECT
public:
    explicit WakeUp(QObject* parent = nullptr);
    ~WakeUp() override;

    // Any thread.
    void wake();

signals:
    void woken();

private:
    void takeWakes();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};
