/*
 * Shows the text in a modal warning box captioned with the application name, sized by
 * fitBoxToCaption, returning after OK.
 */
#include "app_message.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "message_box_caption.h"

void showAppMessage(QWidget* parent, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    fitBoxToCaption(box);
    box.exec();
}
