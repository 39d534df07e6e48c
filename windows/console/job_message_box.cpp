#include "job_message_box.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "message_box_caption.h"
#include "show_in_front.h"

JobMessageBox::JobMessageBox(QWidget& owner, std::function<void()> dismissed)
    : owner_(owner), dismissed_(std::move(dismissed))
{
}

void JobMessageBox::show(const std::string& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                                QString::fromStdString(text), QMessageBox::Ok, &owner_);
    box->setWindowModality(Qt::NonModal);
    fitBoxToCaption(*box);
    QObject::connect(box, &QDialog::finished, box, [this, box] {
        box->deleteLater();
        if (box_ == box) {
            box_.clear();
            dismissed_();
        }
    });
    // In front with the keyboard, so Enter dismisses it instead of pressing
    // whatever button the console's focus is on; behind a file dialog or
    // another box that is open, it comes forward as soon as that closes.
    box_ = box;
    showInFront(*box);
}

void JobMessageBox::close()
{
    if (QMessageBox* box = box_.data()) {
        box_.clear();
        box->close();
    }
}

bool JobMessageBox::isOpen() const { return box_ && box_->isVisible(); }

bool JobMessageBox::bringForward()
{
    if (!isOpen())
        return false;
    showInFront(*box_);
    return true;
}
