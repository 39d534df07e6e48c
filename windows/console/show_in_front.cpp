#include "show_in_front.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// Brings a window forward once the modal dialog it waits behind has closed.
class FrontAfterModal : public QObject {
public:
    FrontAfterModal(QWidget& window, QWidget& modal) : QObject(&window), window_(window), modal_(modal)
    {
        modal.installEventFilter(this);
        connect(&modal, &QObject::destroyed, this, [this] { modalClosed(false); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &modal_ && event->type() == QEvent::Hide)
            modalClosed(true);
        return false;
    }

private:
    void modalClosed(bool modalAlive)
    {
        if (std::exchange(closed_, true))
            return;
        if (modalAlive)
            modal_.removeEventFilter(this);
        // After the dialog's own closing has run, which hands the focus back to
        // the window under it.
        QTimer::singleShot(0, &window_, [window = &window_] {
            if (window->isVisible())
                showInFront(*window);
        });
        deleteLater();
    }

    QWidget& window_;
    QWidget& modal_;
    bool closed_ = false;
};

// A modal dialog keeps the input from every window but its own and those it
// owns (the console run modally owns its job's boxes).
bool blockedBy(const QWidget& window, const QWidget* modal)
{
    for (const QWidget* owner = &window; owner; owner = owner->parentWidget())
        if (owner == modal)
            return false;
    return modal != nullptr;
}

} // namespace

void showInFront(QWidget& window)
{
    window.show();
    if (QWidget* modal = QApplication::activeModalWidget(); blockedBy(window, modal)) {
        new FrontAfterModal(window, *modal);
        return;
    }
    window.raise();
    window.activateWindow();
}
