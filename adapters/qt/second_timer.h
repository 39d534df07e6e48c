#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// A repeating one-second timer that keeps to the monotonic clock: it delivers
// one tick for every whole second since it was started, so an expiry that comes
// late delivers the seconds it missed and a long run never falls behind.
class SecondTimer : public QObject {
    Q_OBJECT
public:
    explicit SecondTimer(QObject* parent = nullptr);

    // (Re)starts counting from now; a running timer starts over.
    void start();
    // No further ticks; harmless when not running.
    void stop();
    bool isActive() const { return active_; }

    // Delivers every tick that is due by now and arms the next expiry.
    void catchUp();

    // Milliseconds since start; tests replace the monotonic clock with their own.
    void setClock(std::function<qint64()> elapsedMs);

signals:
    void ticked();

private:
    void armNextExpiry();

    QTimer expiry_;
    QElapsedTimer monotonic_;
    std::function<qint64()> elapsedMs_;
    qint64 delivered_ = 0;
    quint64 generation_ = 0;
    bool active_ = false;
};
