// Test main for tests that need a Qt application object. Any Qt message that
// speaks of threads (an object used from the wrong thread, a socket notifier in
// a foreign thread) fails the running test: such a warning is a real fault in
// this program, never noise.
#include <gtest/gtest.h>

#ifdef PUMP_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <QString>

namespace {

QtMessageHandler previousHandler = nullptr;

void failOnThreadWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool aboutThreads = message.contains(QLatin1String("thread"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("QSocketNotifier"));
    if (type != QtDebugMsg && type != QtInfoMsg && aboutThreads)
        ADD_FAILURE() << "Qt warned about threads: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(failOnThreadWarnings);
    return RUN_ALL_TESTS();
}
