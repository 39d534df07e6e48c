#include "typed_paste.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

TypedPaste::TypedPaste(QLineEdit& edit) : QObject(&edit), edit_(edit)
{
    edit.installEventFilter(this);
}

// Each character goes as the key that types it; one without a key of its own
// (a line break, a tab, a letter of another script) goes as an unknown key,
// which types nothing.
void TypedPaste::type(QLineEdit& edit, const QString& text)
{
    for (const QChar c : text) {
        const bool ascii = c.unicode() > 0x20 && c.unicode() < 0x7f;
        const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space)
                      : ascii                 ? int(c.toUpper().unicode())
                                              : int(Qt::Key_unknown);
        const QString typed = c.isPrint() ? QString(c) : QString();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(&edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(&edit, &release);
    }
}

bool TypedPaste::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &edit_ || edit_.isReadOnly())
        return false;
    switch (event->type()) {
    case QEvent::ContextMenu:
        showContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::MouseButtonRelease: {
        // The edit pastes the selection on the middle button's release; the
        // press has already put the cursor where it was clicked.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (mouse->button() != Qt::MiddleButton || !clipboard->supportsSelection())
            return false;
        if (edit_.rect().contains(mouse->position().toPoint()))
            type(edit_, clipboard->text(QClipboard::Selection));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasText())
            return false;
        // The leave ends the edit's drop cursor; a copy keeps the source text
        // where it was, even when it was dragged from this edit.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&edit_, &leave);
        edit_.deselect();
        edit_.setCursorPosition(edit_.cursorPositionAt(drop->position().toPoint()));
        type(edit_, drop->mimeData()->text());
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

namespace {

// Whether the action was connected to the edit's paste, which is now undone.
// Qt connects it by the signal's name in some versions and by its function in
// others; each form undoes only its own.
bool takePaste(QAction& action, QLineEdit& edit)
{
    const bool byFunction = QObject::disconnect(&action, &QAction::triggered, &edit, &QLineEdit::paste);
    const bool byName = QObject::disconnect(&action, SIGNAL(triggered()), &edit, SLOT(paste()));
    return byFunction || byName;
}

} // namespace

// The edit's own menu, whose Paste types the clipboard's text.
void TypedPaste::showContextMenu(const QPoint& globalPos)
{
    QMenu* menu = edit_.createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (takePaste(*action, edit_)) {
            connect(action, &QAction::triggered, &edit_, [this] {
                type(edit_, QGuiApplication::clipboard()->text(QClipboard::Clipboard));
            });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}
