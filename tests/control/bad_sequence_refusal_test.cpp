// Every bad sequence file is refused in the console's box (picked through the
// context menu's file dialog) with what, where and why, and with its fault
// alone as the control socket's error, with nothing sent to the pump and no
// job begun.
#include "console_fixture.h"

#include <QFileDialog>
#include <QTemporaryDir>

#include <fstream>

#include "bad_sequence_files.h"
#include "case_name.h"
#include "control_clients.h"
#include "control_server.h"
#include "job_thread.h"
#include "simulated_pump_port.h"

namespace {

class BadSequenceRefusal : public ::testing::TestWithParam<BadSequence> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        std::ofstream(path, std::ios::binary) << GetParam().text;
        console.show();
    }

    void TearDown() override
    {
        EXPECT_TRUE(port.sentBytes().empty());
        EXPECT_EQ(session.job(), Session::Job::None);
    }

    // The three lines the operator reads: what, where, and why.
    std::string refusal() const { return "Could not run the sequence\n" + path + "\n" + GetParam().fault; }

    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("bad.sequence.json")).toStdString();
    SimulatedPumpPort port;
    JobThread link{port};
    QtSessionLoop loop;
    QtProgramFileStore store;
    Session session{loop, link, store};
    PumpConsoleDialog console{session};
};

TEST_P(BadSequenceRefusal, InTheConsolesBox)
{
    QTimer::singleShot(0, [this] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    MessageBoxCatcher boxes;
    console.runSequenceAsking();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{QString::fromStdString(refusal()).toStdString()});
}

TEST_P(BadSequenceRefusal, AsTheSocketsError)
{
    ControlServer server{session, [] { return std::string("/dev/ttyUSB7"); }};
    const QString socketPath = folder.filePath(QStringLiteral("control"));
    ASSERT_EQ(server.listen(socketPath.toStdString()), std::nullopt);
    SocatClient client(socketPath);
    MessageBoxCatcher boxes;
    const QJsonObject reply = client.call(QJsonArray{QStringLiteral("run_sequence"), QString::fromStdString(path)});
    EXPECT_EQ(reply[QStringLiteral("error")].toString(), QString::fromStdString(GetParam().fault));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, BadSequenceRefusal, ::testing::ValuesIn(BAD_SEQUENCE_FILES), CaseName());

} // namespace
