// A port that cannot be opened says why, in the message box and on standard
// error, and for a missing permission says what to do.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "answering_opener.h"
#include "modal_answer.h"
#include "pseudo_terminal.h"
#include "run_as_nobody.h"
#include "open_pump_port.h"
#include "port_selection_dialog.h"
#include "serial_link.h"


namespace {

// Standard error while it lives.
class CapturedStandardError {
public:
    // The member initialiser takes text_'s buffer, which works only because text_ is declared
    // before previous_ and so is built first. std::cerr then writes into text_, and previous_
    // keeps the buffer it had before.
    CapturedStandardError() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    // Puts the earlier buffer back, so capture ends with this object's scope and later output
    // reaches the real standard error again.
    ~CapturedStandardError() { std::cerr.rdbuf(previous_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

// Records what the one message box showed and what was written to standard error. Each field stays
// empty when nothing was shown or written.
struct Report {
    QString text;
    QString details;
    std::string standardError;
};

// Runs openPumpPort with an opener that returns `result` whatever port name it is given, while the
// dialog and the message box are answered automatically.
Report startWith(const PortOpenResult& result)
{
    // A fresh temporary folder holds the settings file, so a run neither reads nor leaves real
    // settings; the folder goes when the function returns.
    QTemporaryDir home;
    PortSelectionDialog dialog(QDir(home.path()).filePath(QStringLiteral("Settings.txt")).toStdString(), nullptr, {});
    // OK at first; Cancel when the dialog comes back after a failure.
    bool confirmed = false;
    // std::exchange returns the old flag and sets it to true. The first showing sees false and
    // accepts; every later showing sees true and rejects. Repeat is passed here but not for the
    // message box.
    ModalAnswer<PortSelectionDialog> confirm([&](PortSelectionDialog& shown) {
        if (std::exchange(confirmed, true))
            shown.reject();
        else
            shown.accept();
    }, ModalAnswer<PortSelectionDialog>::Repeat);
    Report report;
    // Copies the headline and the informative text before accepting, so the box closes and
    // openPumpPort can go on.
    ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
        report.text = box.text();
        report.details = box.informativeText();
        box.accept();
    });
    QWidget console;
    // Capture starts only now and covers just the call to openPumpPort. The text is read before
    // the object is destroyed at return.
    CapturedStandardError standardError;
    openPumpPort(console, dialog, answeringWith([&](const std::string&) { return result; }));
    report.standardError = standardError.text();
    return report;
}

TEST(PortOpenFailure, MissingPermissionSaysWhatToDo)
{
    // The second argument true marks a missing permission. The details must then add a blank line
    // and the advice after the reason, and standard error gets one prefixed line for each of the
    // three parts.
    const Report report = startWith(PortOpenResult::failure("/dev/ttyUSB0: Permission denied", true));
    EXPECT_EQ(report.text, QStringLiteral("COM port open failed!"));
    EXPECT_EQ(report.details, QStringLiteral("/dev/ttyUSB0: Permission denied\n\n"
                                             "Add your user to the dialout group, then log in again."));
    EXPECT_EQ(report.standardError, "port_open_failure_test: COM port open failed!\n"
                                    "port_open_failure_test: /dev/ttyUSB0: Permission denied\n"
                                    "port_open_failure_test: Add your user to the dialout group, then log in again.\n");
}

TEST(PortOpenFailure, OtherReasonsComeWithoutAdvice)
{
    // Without the flag, the details hold the reason alone and standard error gets only two lines.
    const Report report = startWith(PortOpenResult::failure("/dev/ttyUSB0: No such file or directory"));
    EXPECT_EQ(report.details, QStringLiteral("/dev/ttyUSB0: No such file or directory"));
    EXPECT_EQ(report.standardError, "port_open_failure_test: COM port open failed!\n"
                                    "port_open_failure_test: /dev/ttyUSB0: No such file or directory\n");
}

TEST(PortOpenFailure, OpenedPortSaysNothing)
{
    // No box appears on success, so the captured text keeps its empty default.
    const Report report = startWith(PortOpenResult::success());
    EXPECT_TRUE(report.text.isEmpty());
    EXPECT_TRUE(report.standardError.empty());
}

// The reasons the serial port itself gives: a device that is not there, and
// one that is no serial line, named as such before the system's words.
struct ReasonCase {
    const char* name;
    const char* device;
    const char* reason;
};

class SerialPortOpenReasonOf : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(SerialPortOpenReasonOf, Device)
{
    SerialLink link;
    // A real SerialLink opens each device path, so the reason comes from the system's own error
    // for that device.
    const PortOpenResult result = link.open(GetParam().device);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.reason, GetParam().reason);
    EXPECT_FALSE(result.missingPermission);
}

INSTANTIATE_TEST_SUITE_P(Devices, SerialPortOpenReasonOf, ::testing::Values(
    ReasonCase{"Missing", "/dev/pump-test-no-such-port", "/dev/pump-test-no-such-port: No such file or directory"},
    ReasonCase{"NoSerialLine", "/dev/null", "/dev/null: not a serial port: Inappropriate ioctl for device"}),
    [](const auto& info) { return std::string(info.param.name); });

// A pseudo-terminal already held open by one link must fail for a second link with "busy".
// missingPermission stays false even though the open fails.
TEST(SerialPortOpenReason, PortInUseByAnotherProgramIsBusyNotAPermission)
{
    PseudoTerminal device;
    SerialLink first;
    ASSERT_TRUE(first.open(device.path()));
    SerialLink second;
    const PortOpenResult result = second.open(device.path());
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.reason, device.path() + ": Device or resource busy");
    EXPECT_FALSE(result.missingPermission);
}

// Root may open any device, so as root the check runs as nobody.
TEST(SerialPortOpenReason, DeviceTheUserMayNotUse)
{
    // When needed() says so, the test is handed to runCurrentTest, and this run returns without
    // doing its own checks.
    if (AsNobody::needed())
        return AsNobody::runCurrentTest();
    PseudoTerminal device;
    // Mode 0 removes every permission bit, so an account other than root gets "Permission denied".
    // ASSERT stops the test if chmod itself fails.
    ASSERT_EQ(chmod(device.path().c_str(), 0), 0);
    SerialLink link;
    const PortOpenResult result = link.open(device.path());
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.reason, device.path() + ": Permission denied");
    EXPECT_TRUE(result.missingPermission);
}

} // namespace
