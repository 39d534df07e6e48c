#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QKeyEvent;
class QShortcutEvent;
class QWidget;

// Whether a key-down may reach the console: Backspace, Tab, Enter, Shift, Ctrl,
// Space, the arrows, Delete, the digits and the full stop, on the main keyboard
// and the keypad. The test is on the physical key, not on the character it types.
bool isPermittedKey(const QKeyEvent& event);

// Sees every key press meant for the console or one of its controls (its open
// lists included) before anything else, and swallows those whose key is not
// permitted, so they do nothing at all, and drops text composed by an input
// method. Escape passes only to an open list, which it closes. A comma enters the decimal point, since every edit of the console holds
// a number. Keys pressed with Alt (without Ctrl) pass, and a mnemonic presses its
// button at once, without the animated click that would come a tenth of a second
// later; Alt with a letter or digit that no button has types nothing. Other windows (message boxes, file and port dialogs, context menus) take
// all keys.
class ConsoleKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit ConsoleKeyFilter(QWidget& console);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToConsole(QObject* watched) const;
    static void typeDecimalPoint(QObject* watched, const QKeyEvent& comma);
    bool pressAtOnce(QObject* watched, const QShortcutEvent& shortcut) const;

    QWidget& console_;
};
