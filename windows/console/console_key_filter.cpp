#include "console_key_filter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QShortcutEvent>
#include <QWidget>

namespace {

bool isPermittedQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return true;
    switch (key) {
    case Qt::Key_Backspace: case Qt::Key_Tab: case Qt::Key_Backtab:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Shift: case Qt::Key_Control:
    case Qt::Key_Space: case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right:
    case Qt::Key_Down: case Qt::Key_Delete: case Qt::Key_Period:
        return true;
    case Qt::Key_Comma:
        // The keypad's decimal key types a comma under some layouts.
        return modifiers.testFlag(Qt::KeypadModifier);
    default:
        return false;
    }
}

// Windows virtual-key codes of the permitted keys.
bool isPermittedVirtualKey(quint32 vk)
{
    return vk == 8 || vk == 9 || vk == 13 || vk == 16 || vk == 17 || vk == 32
        || (vk >= 37 && vk <= 40) || vk == 46 || (vk >= 48 && vk <= 57)
        || (vk >= 96 && vk <= 105) || vk == 110 || vk == 190;
}

// X11 and Wayland key codes (evdev code + 8) of the digit row and the full stop,
// so that these keys pass with Shift whatever character the layout gives them.
bool isPermittedScanCode(quint32 code)
{
    return (code >= 10 && code <= 19) || code == 60;
}

bool hasEvdevScanCodes()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

// A key pressed with Alt is a system key and passes; with Ctrl held as well
// (AltGr on some platforms) it is an ordinary key that types a character.
bool passesUnfiltered(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return (modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier))
        || event.key() == Qt::Key_Alt || event.key() == Qt::Key_AltGr;
}

// Alt with a letter or a digit is a mnemonic: a button's mnemonic is pressed
// before the key press would be delivered, and the key press that still comes
// matched none, so it must type nothing.
bool isUnmatchedMnemonic(const QKeyEvent& event)
{
    const int key = event.key();
    return event.type() == QEvent::KeyPress && passesUnfiltered(event)
        && ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9));
}

// Escape closes an open list (a popup window of its own that is not a context
// menu) and does nothing else; elsewhere in the console it does nothing.
bool closesAnOpenList(QObject* watched, const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Escape || !watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    return window->windowType() == Qt::Popup && !qobject_cast<const QMenu*>(window);
}

// A comma typed for a number is meant as its decimal point, on the main
// keyboard or the keypad.
bool isDecimalComma(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Comma && !event.modifiers().testFlag(Qt::ControlModifier);
}

} // namespace

bool isPermittedKey(const QKeyEvent& event)
{
#ifdef Q_OS_WIN
    if (event.nativeVirtualKey() != 0)
        return isPermittedVirtualKey(event.nativeVirtualKey());
#else
    (void)isPermittedVirtualKey;
#endif
    if (isPermittedQtKey(event.key(), event.modifiers()))
        return true;
    return event.nativeScanCode() != 0 && hasEvdevScanCodes()
        && isPermittedScanCode(event.nativeScanCode());
}

ConsoleKeyFilter::ConsoleKeyFilter(QWidget& console) : QObject(&console), console_(console)
{
}

bool ConsoleKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Text composed by an input method (a dead key and a letter, an IME) comes
    // without a key press to judge; the console takes none of it.
    if (event->type() == QEvent::InputMethod && belongsToConsole(watched)) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Shortcut)
        return pressAtOnce(watched, static_cast<const QShortcutEvent&>(*event));
    const bool keyDown = event->type() == QEvent::KeyPress;
    // A shortcut override that is claimed keeps a filtered key from reaching any
    // shortcut; the key press that follows is then swallowed.
    const bool shortcutCheck = event->type() == QEvent::ShortcutOverride;
    if (!keyDown && !shortcutCheck)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!belongsToConsole(watched) || closesAnOpenList(watched, key))
        return false;
    if (isUnmatchedMnemonic(key)) {
        event->accept();
        return true;
    }
    if (passesUnfiltered(key))
        return false;
    if (isDecimalComma(key)) {
        if (keyDown)
            typeDecimalPoint(watched, key);
        event->accept();
        return true;
    }
    if (isPermittedKey(key))
        return false;
    event->accept();
    return true;
}

void ConsoleKeyFilter::typeDecimalPoint(QObject* watched, const QKeyEvent& comma)
{
    QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, comma.modifiers(), QStringLiteral("."),
                    comma.isAutoRepeat(), static_cast<quint16>(comma.count()));
    QCoreApplication::sendEvent(watched, &point);
}

bool ConsoleKeyFilter::pressAtOnce(QObject* watched, const QShortcutEvent& shortcut) const
{
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || shortcut.isAmbiguous() || !belongsToConsole(button))
        return false;
    button->click();
    return true;
}

bool ConsoleKeyFilter::belongsToConsole(QObject* watched) const
{
    if (!watched->isWidgetType())
        return false;
    for (auto* widget = static_cast<QWidget*>(watched); widget; widget = widget->parentWidget()) {
        if (widget == &console_)
            return true;
        // An open list belongs to its control; a context menu takes all keys, as
        // any other window does.
        if (widget->isWindow() && (widget->windowType() != Qt::Popup || qobject_cast<QMenu*>(widget)))
            return false;
    }
    return false;
}
