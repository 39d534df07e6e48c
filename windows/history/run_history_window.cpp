/*
 * Entry points for the standalone history program: whether a display session exists, and running
 * the history window in its own QApplication until it closes.
 */
#include "run_history_window.h"

#include <QApplication>

#include <cstdlib>

#include "app_icon.h"
#include "history_window.h"

bool desktopAvailable()
{
    // A variable that is set but empty counts as unset.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

int runHistoryWindow(int argc, char** argv, const std::string& historyPath, HistoryCsv csv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pump-history"));
    QApplication::setWindowIcon(appIcon());
    HistoryWindow window(QString::fromStdString(historyPath));
    window.setCsvExport(std::move(csv));
    // The window is shown before start, which reads the history on its own thread.
    window.show();
    window.start();
    return app.exec();
}
