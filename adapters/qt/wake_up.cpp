/*
 * Turns wake() calls from any thread into woken() on the owning thread. On Linux this uses an
 * eventfd whose counter sums the wakes, watched by a read notifier; without the eventfd, each wake
 * is a queued call.
 */
#include "wake_up.h"

#include <QSocketNotifier>

#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/eventfd.h>
#include <unistd.h>
#endif

WakeUp::WakeUp(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &WakeUp::takeWakes);
    }
#endif
}

WakeUp::~WakeUp()
{
    notifier_.reset();
#ifdef Q_OS_LINUX
    if (fd_ >= 0)
        ::close(fd_);
#endif
}

void WakeUp::wake()
{
#ifdef Q_OS_LINUX
    if (fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
        return;
    }
#endif
    // Elsewhere a queued call: Qt's event posting is safe from any thread.
    QMetaObject::invokeMethod(this, &WakeUp::woken, Qt::QueuedConnection);
}

void WakeUp::takeWakes()
{
#ifdef Q_OS_LINUX
    std::uint64_t count = 0;
    // Reading the eventfd resets its counter to zero, so the notifier stays quiet until the next
    // write.
    [[maybe_unused]] const auto taken = ::read(fd_, &count, sizeof count);
#endif
    emit woken();
}
