#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on modal windows of type W that come up while the test waits in a modal
// loop, as long as this object lives: once, or every time with `Repeat`. The
// window is found from a timer, as an operator would find it on the screen;
// windows of other types are left alone.
template <class W>
class ModalAnswer {
public:
    enum Count { Once, Repeat };

    explicit ModalAnswer(std::function<void(W&)> act, Count count = Once)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, act, count] {
            auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible())
                return;
            if (count == Once)
                timer_.stop();
            act(*window);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};
