// A port that cannot be opened says why, in the message box and on standard
// error, and for a missing permission says what to do.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "modal_answer.h"
#include "pseudo_terminal.h"
#include "open_pump_port.h"
#include "port_selection_dialog.h"
#include "serial_link.h"

// Declared here so that posix_spawnp below gives the child this process's environment.
extern char** environ;

namespace {

// Standard error while it lives.
class CapturedStandardError {
public:
    // The stream is declared before the saved buffer, so it already exists when its buffer is
    // swapped into std::cerr and the old buffer is kept.
    CapturedStandardError() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    // Puts the old buffer back, so std::cerr never writes into the string stream once this object
    // is gone.
    ~CapturedStandardError() { std::cerr.rdbuf(previous_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

struct Report {
    QString text;
    QString details;
    std::string standardError;
};

// Runs openPumpPort with an opener that returns the given result whatever the port name. The port
// dialog is accepted, and the message box's text and informative text are recorded. Anything
// written to standard error during the call is captured too.
Report startWith(const PortOpenResult& result)
{
    // The dialog's settings file lies in a temporary directory, which is removed when the function
    // returns.
    QTemporaryDir home;
    PortSelectionDialog dialog(QDir(home.path()).filePath(QStringLiteral("Settings.txt")).toStdString(), nullptr, {});
    ModalAnswer<PortSelectionDialog> confirm([](PortSelectionDialog& shown) { shown.accept(); });
    Report report;
    ModalAnswer<QMessageBox> answer([&](QMessageBox& box) {
        report.text = box.text();
        report.details = box.informativeText();
        box.accept();
    });
    QWidget console;
    // Capture starts only after the dialog and box answers are set up, so it holds just what
    // openPumpPort writes.
    CapturedStandardError standardError;
    openPumpPort(console, dialog, [&](const std::string&) { return result; });
    // Read before returning, because the destructor hands std::cerr its old buffer back.
    report.standardError = standardError.text();
    return report;
}

TEST(PortOpenFailure, MissingPermissionSaysWhatToDo)
{
    // Passing true marks a missing permission. The advice then follows the reason after a blank
    // line in the box, and forms a third line on standard error.
    const Report report = startWith(PortOpenResult::failure("/dev/ttyUSB0: Permission denied", true));
    EXPECT_EQ(report.text, QStringLiteral("COM port open failed!"));
    EXPECT_EQ(report.details, QStringLiteral("/dev/ttyUSB0: Permission denied\n\n"
                                             "Add your user to the dialout group, then log in again."));
    // Each line on standard error starts with the test program's name.
    EXPECT_EQ(report.standardError, "port_open_failure_test: COM port open failed!\n"
                                    "port_open_failure_test: /dev/ttyUSB0: Permission denied\n"
                                    "port_open_failure_test: Add your user to the dialout group, then log in again.\n");
}

TEST(PortOpenFailure, OtherReasonsComeWithoutAdvice)
{
    const Report report = startWith(PortOpenResult::failure("/dev/ttyUSB0: No such file or directory"));
    EXPECT_EQ(report.details, QStringLiteral("/dev/ttyUSB0: No such file or directory"));
    EXPECT_EQ(report.standardError, "port_open_failure_test: COM port open failed!\n"
                                    "port_open_failure_test: /dev/ttyUSB0: No such file or directory\n");
}

TEST(PortOpenFailure, OpenedPortSaysNothing)
{
    // A successful open shows no box, so the box answer never fills report.text.
    const Report report = startWith(PortOpenResult::success());
    EXPECT_TRUE(report.text.isEmpty());
    EXPECT_TRUE(report.standardError.empty());
}

// The reasons the serial port itself gives.
TEST(SerialPortOpenReason, MissingDevice)
{
    SerialLink link;
    const PortOpenResult result = link.open("/dev/pump-test-no-such-port");
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.reason, "/dev/pump-test-no-such-port: No such file or directory");
    EXPECT_FALSE(result.missingPermission);
}

TEST(SerialPortOpenReason, PortInUseByAnotherProgramIsBusyNotAPermission)
{
    PseudoTerminal device;
    SerialLink first;
    // The first link holds the pseudo-terminal, so the second open fails as busy, and
    // missingPermission stays false.
    ASSERT_TRUE(first.open(device.path()));
    SerialLink second;
    const PortOpenResult result = second.open(device.path());
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.reason, device.path() + ": Device or resource busy");
    EXPECT_FALSE(result.missingPermission);
}

// Runs this test program again with only the named test, as the unprivileged
// account nobody; its exit status.
int runAsNobody(const std::string& test)
{
    // readlink does not add a terminating zero. The zeroed buffer and the size minus one keep the
    // last byte zero, so self stays a C string.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return -1;
    const std::string filter = "--gtest_filter=" + test;
    // setpriv sets the real and effective user to nobody and the group to nogroup, and clears the
    // other groups. It then runs this program limited to the one test.
    std::vector<const char*> argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                     self, filter.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "setpriv", nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit by signal gives -1, which fails the caller's check for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Root may open any device, so as root the check runs as nobody.
TEST(SerialPortOpenReason, DeviceTheUserMayNotUse)
{
    if (geteuid() == 0) {
        // In the child, geteuid is not 0, so the chmod branch runs there and its exit status
        // carries the result.
        EXPECT_EQ(runAsNobody("SerialPortOpenReason.DeviceTheUserMayNotUse"), 0);
        return;
    }
    PseudoTerminal device;
    // Mode 0 clears every permission bit, so a process that is not root gets Permission denied,
    // with missingPermission set.
    ASSERT_EQ(chmod(device.path().c_str(), 0), 0);
    SerialLink link;
    const PortOpenResult result = link.open(device.path());
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.reason, device.path() + ": Permission denied");
    EXPECT_TRUE(result.missingPermission);
}

} // namespace
