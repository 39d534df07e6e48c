#pragma once

// The whole pump-console program started by a test (PUMP_CONSOLE_PATH, the
// console at a single-instance place of the test's own) on the test's X
// screen against pump-simulator, driven through its control socket; and
// what it leaves once killed.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>
#include <unistd.h>

#include "after_a_kill.h"
#include "child_program.h"
#include "control_clients.h"
#include "scratch_folder.h"
#include "simulator_process.h"
#include "x_input.h"

inline constexpr int START_WAIT_MS = 30000;

inline QString errorOf(const QJsonObject& reply) { return reply.value(QStringLiteral("error")).toString(); }

// Where the consoles of a test keep their settings, history and control
// socket, and the single-instance place they share, as copies started one
// after the other on one machine do. The remembered port is the simulator's.
struct ConsolePlace {
    ConsolePlace(const ScratchFolder& scratch, const std::string& device)
        : scratch(scratch),
          config(scratch.privateFolder("config")),
          runtime(scratch.privateFolder("runtime")),
          instanceFolder(scratch.privateFolder("place")),
          socketPath(QString::fromStdString(runtime + "/pump-console/control"))
    {
        std::filesystem::create_directories(config + "/Dode Dezezivo Zoru");
        std::ofstream(config + "/Dode Dezezivo Zoru/Settings.txt") << device << '\n';
    }

    const ScratchFolder& scratch;
    const std::string config;
    const std::string runtime;
    const std::string instanceId = "pump-console-history-test-" + std::to_string(getpid());
    const std::string instanceFolder;
    const QString socketPath;
};

// Whether the console loaded the program file on a request through its socket:
// a console still in its port dialog, or in any other, refuses the load and
// changes nothing.
inline bool loadedThroughSocket(const QString& socketPath, const std::string& program)
{
    RawClient client(socketPath);
    if (!client.connected())
        return false;
    const QJsonObject request{{"command", command({"load", program.c_str()})}, {"request_id", 1}};
    client.send(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    const auto line = client.nextLine(2000);
    return line && errorOf(QJsonDocument::fromJson(*line).object()) == QStringLiteral("success");
}

// One start of the program. It is killed outright when the test is done with it.
class ConsoleCopy {
public:
    ConsoleCopy(const ConsolePlace& place, const std::string& name)
        : place_(place), errPath_(place.scratch.file(name + ".err"))
    {
        pid_ = startProgram({PUMP_CONSOLE_PATH, place.instanceId, place.instanceFolder},
                            {"XDG_DATA_HOME=" + place.scratch.folder, "XDG_CONFIG_HOME=" + place.config,
                             "XDG_RUNTIME_DIR=" + place.runtime},
                            "/dev/null", errPath_);
    }
    ~ConsoleCopy() { killOutright(); }
    ConsoleCopy(const ConsoleCopy&) = delete;
    ConsoleCopy& operator=(const ConsoleCopy&) = delete;

    // Presses Enter in the port dialog once it has the keyboard, as the
    // operator does (again should the press have been lost), then loads the
    // program through the control socket once the console takes requests.
    bool startUp(XInput& screen, const std::string& program)
    {
        QElapsedTimer sincePress;
        return pid_ > 0 && QTest::qWaitFor([&] {
            if ((!sincePress.isValid() || sincePress.hasExpired(3000))
                && screen.activeWindowTitle() == QStringLiteral("COMPORT")) {
                screen.key(KEYSYM_RETURN);
                sincePress.start();
            }
            return sincePress.isValid() && loadedThroughSocket(place_.socketPath, program);
        }, START_WAIT_MS);
    }

    void killOutright()
    {
        if (pid_ > 0 && kill(pid_, SIGKILL) == 0)
            exitStatusOf(pid_);
        pid_ = -1;
    }

    // Sends the signal; the status the program then ended with (128 + the
    // signal that ended it).
    int signalAndWait(int signal)
    {
        kill(pid_, signal);
        const int status = exitStatusOf(pid_);
        pid_ = -1;
        return status;
    }

    std::string errors() const { return readAll(errPath_); }

private:
    const ConsolePlace& place_;
    std::string errPath_;
    pid_t pid_ = -1;
};
