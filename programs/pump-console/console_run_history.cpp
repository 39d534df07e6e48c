/*
 * Joins the session to the run history: a writer of history lines and a recorder that hears the
 * session and stamps each record with "console", the version and the link's port name.
 */
#include "console_run_history.h"

#include <QPointer>
#include <QWidget>

#include <iostream>

#include "app_message.h"
#include "serial_link.h"

namespace {

// Called once, on the writer's thread: the box opens on the window's thread.
HistoryWriter::FailureHandler reportOnce(QWidget& window)
{
    // The error goes to standard error on the writer's thread, while the box is queued to the
    // window's thread; QPointer skips the box if the window is gone.
    return [window = QPointer<QWidget>(&window)](const HistoryWriteError& error) {
        std::cerr << "pump-console: " << error.text() << '\n';
        QMetaObject::invokeMethod(
            window.data(), [window, text = error.text()] {
                if (window)
                    showAppMessage(window, text);
            },
            Qt::QueuedConnection);
    };
}

} // namespace

ConsoleRunHistory::ConsoleRunHistory(Session& session, QWidget& window, const SerialLink& link,
                                     const std::string& path)
    : writer_(path, reportOnce(window)),
      recorder_(session, writer_, {"console", PUMP_VERSION, [&link] { return link.portName(); }})
{
}
