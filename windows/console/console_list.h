#pragma once

#include <QComboBox>

class QMouseEvent;

// The console's drop-down list, which behaves as a Windows drop-down list: the
// wheel changes it only while it has the keyboard focus, Space does not open it,
// an opened list shows as many items as its dropped height allows and scrolls
// for the rest, and choosing the item that is already chosen is no change. A
// click on a button of the console while the list is open closes the list and
// presses the button.
class ConsoleList : public QComboBox {
    Q_OBJECT
public:
    // droppedHeight: pixels the closed box and its opened list take together.
    explicit ConsoleList(int droppedHeight, QWidget* parent = nullptr);

    void showPopup() override;
    // Picks the item as the operator does, from outside the screen: the change
    // reaction runs only when it is another item than the one shown.
    void choose(int index);

signals:
    // The operator chose another item than the one shown (mouse, keys or wheel);
    // never raised by the program's own changes.
    void selectionChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool handOnToButton(const QMouseEvent& press);

    int droppedHeight_;
    // The item shown when the operator began the current choice.
    int indexBeforeChoice_ = -1;
};
