/*
 * Shows a warning box titled with the application's name, fits its size to that caption, and hands
 * its ownership to RequestMessages to display.
 */
#include "app_message.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "message_box_caption.h"
#include "request_messages.h"

void showAppMessage(QWidget* parent, const std::string& text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QCoreApplication::applicationName(),
                                             QString::fromStdString(text), QMessageBox::Ok, parent);
    fitBoxToCaption(*box);
    RequestMessages::show(std::move(box));
}
