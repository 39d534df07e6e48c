#pragma once

#include <QPointer>

#include <functional>
#include <string>

class QMessageBox;
class QWidget;

// The box of a job's message that the job waits on: the application's box
// (OK, warning icon), shown without blocking the console, in front of every
// window of the program and with the keyboard. Pressing OK dismisses it.
class JobMessageBox {
public:
    // dismissed: the operator pressed OK (or the box went).
    JobMessageBox(QWidget& owner, std::function<void()> dismissed);

    void show(const std::string& text);
    // Closes the box without telling: it was dismissed elsewhere.
    void close();
    // While the box is open, brings it in front with the keyboard and returns
    // true; false when none is open.
    bool bringForward();
    bool isOpen() const;

private:
    QWidget& owner_;
    std::function<void()> dismissed_;
    QPointer<QMessageBox> box_;
};
