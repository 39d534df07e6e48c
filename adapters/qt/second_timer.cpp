/*
 * Counts one-second ticks against an elapsed-millisecond clock rather than by counting expiries.
 * start() zeroes the count and bumps a generation; each single-shot expiry runs catchUp(), which
 * emits one ticked() per whole second not yet delivered, then arms the expiry for the next second
 * boundary.
 */
#include "second_timer.h"

#include <QPointer>

namespace {
constexpr qint64 PERIOD_MS = 1000;
}

SecondTimer::SecondTimer(QObject* parent)
    : QObject(parent), elapsedMs_([this] { return monotonic_.elapsed(); })
{
    expiry_.setSingleShot(true);
    expiry_.setTimerType(Qt::PreciseTimer);
    connect(&expiry_, &QTimer::timeout, this, &SecondTimer::catchUp);
}

void SecondTimer::start()
{
    ++generation_;
    monotonic_.start();
    delivered_ = 0;
    active_ = true;
    armNextExpiry();
}

void SecondTimer::stop()
{
    active_ = false;
    expiry_.stop();
}

void SecondTimer::catchUp()
{
    if (!active_)
        return;
    const qint64 due = elapsedMs_() / PERIOD_MS;
    QPointer<SecondTimer> alive(this);
    // A tick's handler may stop or restart the timer; a restart begins a new count.
    const quint64 generation = generation_;
    while (alive && active_ && generation == generation_ && delivered_ < due) {
        ++delivered_;
        emit ticked();
    }
    if (alive && active_ && generation == generation_)
        armNextExpiry();
}

void SecondTimer::setClock(std::function<qint64()> elapsedMs)
{
    elapsedMs_ = std::move(elapsedMs);
}

void SecondTimer::armNextExpiry()
{
    // With 2 ticks delivered at 2300 ms, the next expiry is 700 ms away; a negative gap is clamped
    // to 0.
    const qint64 untilNext = (delivered_ + 1) * PERIOD_MS - elapsedMs_();
    expiry_.start(static_cast<int>(qBound<qint64>(0, untilNext, PERIOD_MS)));
}
