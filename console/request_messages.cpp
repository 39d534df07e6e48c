/*
 * Shows the console's message boxes. With no request being served, a box runs modally. While a
 * RequestMessages lives, the innermost one keeps the box's text, and the box opens non-modal and
 * deletes itself on close. Instances nest through outer_, and each destructor restores the one it
 * replaced.
 */
#include "request_messages.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>

#include "show_in_front.h"

namespace {

RequestMessages* serving = nullptr;
QList<QPointer<QMessageBox>> openForRequests;

QMessageBox* alreadyOpen(const QMessageBox& box)
{
    for (const QPointer<QMessageBox>& open : openForRequests) {
        if (open && open->isVisible() && open->windowTitle() == box.windowTitle() && open->text() == box.text())
            return open;
    }
    return nullptr;
}

} // namespace

RequestMessages::RequestMessages() : outer_(serving) { serving = this; }

RequestMessages::~RequestMessages() { serving = outer_; }

void RequestMessages::show(std::unique_ptr<QMessageBox> box)
{
    if (!serving) {
        box->exec();
        return;
    }
    // The text is kept even when the box below only brings an earlier identical box to the front.
    serving->texts_.push_back(box->text().toStdString());
    // Boxes closed since the last call have deleted themselves and left null pointers, which are
    // pruned here.
    openForRequests.removeAll(nullptr);
    if (QMessageBox* open = alreadyOpen(*box)) {
        showInFront(*open);
        return;
    }
    QMessageBox* shown = box.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setWindowModality(Qt::NonModal);
    openForRequests.append(shown);
    showInFront(*shown);
}
