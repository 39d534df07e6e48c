#include "console_list.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

ConsoleList::ConsoleList(int droppedHeight, QWidget* parent)
    : QComboBox(parent), droppedHeight_(droppedHeight)
{
    setEditable(false);
    // Some styles open a list as a menu of every item placed over the box; as a
    // plain list under the box it keeps to the visible item count and scrolls.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index != indexBeforeChoice_)
            emit selectionChanged(index);
        indexBeforeChoice_ = index;
    });
    // The opened list's window, which takes every press while it is open.
    view()->window()->installEventFilter(this);
}

void ConsoleList::showPopup()
{
    indexBeforeChoice_ = currentIndex();
    const int rowHeight = view()->sizeHintForRow(0);
    if (rowHeight > 0)
        setMaxVisibleItems(qMax(1, (droppedHeight_ - height()) / rowHeight));
    QComboBox::showPopup();
}

void ConsoleList::choose(int index)
{
    const int before = currentIndex();
    setCurrentIndex(index);
    if (index != before)
        emit selectionChanged(index);
}

void ConsoleList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    indexBeforeChoice_ = currentIndex();
    QComboBox::keyPressEvent(event);
}

void ConsoleList::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    indexBeforeChoice_ = currentIndex();
    QComboBox::wheelEvent(event);
}

bool ConsoleList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->window() && event->type() == QEvent::MouseButtonPress
        && handOnToButton(static_cast<const QMouseEvent&>(*event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

// A press outside the open list closes it. On X11 the toolkit then drops the
// press, so a click on STOP would only close the list and the run would go on
// until a second click. A press on a button of this console is handed on to the
// button instead: the list closes first, and the release that follows completes
// the click as on any button.
bool ConsoleList::handOnToButton(const QMouseEvent& press)
{
    QWidget* popup = view()->window();
    const QPointF global = press.globalPosition();
    if (popup->rect().contains(popup->mapFromGlobal(global).toPoint()))
        return false;
    auto* button = qobject_cast<QAbstractButton*>(QApplication::widgetAt(global.toPoint()));
    QWindow* console = window()->windowHandle();
    if (!button || button->window() != window() || !button->isEnabled() || !console)
        return false;
    // Where the toolkit replays such a press itself, it must not come twice.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    hidePopup();
    // A style that first flashes the chosen item hides the list a moment later.
    if (popup->isVisible())
        popup->hide();
    const QPointF local = console->mapFromGlobal(global);
    QMouseEvent handedOn(QEvent::MouseButtonPress, local, local, global, press.button(), press.buttons(),
                         press.modifiers(), press.pointingDevice());
    QCoreApplication::sendEvent(console, &handedOn);
    return true;
}
