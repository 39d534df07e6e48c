#include "app_message.h"

#include <QCoreApplication>
#include <QMessageBox>

void showAppMessage(QWidget* parent, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::Ok, parent);
    box.exec();
}
