#include "console_list.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWheelEvent>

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
