#pragma once

#include <QObject>

class QLineEdit;
class QString;

// Text that reaches an edit other than by typing (the context menu's Paste, a
// middle-click paste of the selection, a drop) is typed into it character by
// character instead, so the console's key filter sees every character: what
// typing could not enter is dropped, and a comma becomes the decimal point.
// Installed as an event filter on the edit, whose child it becomes.
class TypedPaste : public QObject {
    Q_OBJECT
public:
    explicit TypedPaste(QLineEdit& edit);

    // Types the text into the edit at its cursor, as key presses.
    static void type(QLineEdit& edit, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContextMenu(const QPoint& globalPos);

    QLineEdit& edit_;
};
