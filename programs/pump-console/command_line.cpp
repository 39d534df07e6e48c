/*
 * Answers --help and --version before the program starts its windows or takes the single-instance
 * place. The help text explains how port names map to device paths and prints the settings,
 * history and control-socket paths as computed at run time.
 */
#include "command_line.h"

#include "control_socket_place.h"
#include "history_file.h"
#include "settings_file.h"

#include <string_view>

namespace {

void printHelp(std::ostream& out)
{
    out << "Usage: pump-console [--help | --version]\n"
           "\n"
           "Controls a two-channel syringe pump on a serial line. At every start a dialog\n"
           "asks for the pump's serial port:\n"
           "  a name with \"/\"   is a device path used as it stands, e.g. /dev/serial/by-id/...\n"
           "  COM1 .. COM256    stand for /dev/ttyS0 .. /dev/ttyS255\n"
           "  any other NAME    stands for /dev/NAME, e.g. ttyUSB0 for /dev/ttyUSB0\n"
           "Opening a serial port needs membership of the dialout group.\n"
           "The port chosen is remembered in:\n  "
        << SettingsFile::path() << "\n"
        << "Every run and homing is kept in the run history (pump-history(1)):\n  " << defaultHistoryPath()
        << "\n"
           "Lab software drives the console through its control socket (pump-ctl(1)):\n  "
        << ControlSocketPlace::socketPath() << "\n\n";
    out << "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "pump-simulator(1) is a simulated pump to check a set-up without one.\n";
}

} // namespace

std::optional<int> answerCommandLine(int argc, const char* const* argv, std::ostream& out)
{
    // Every argument is scanned, and the first --help or --version found decides the answer; any
    // other argument is ignored here.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            printHelp(out);
            return 0;
        }
        if (argument == "--version") {
            // PUMP_VERSION is pasted in as a string literal, so it must be defined as one when
            // this file is built.
            out << "pump-console " PUMP_VERSION "\n";
            return 0;
        }
    }
    // Nothing to answer, so the caller goes on and starts the program.
    return std::nullopt;
}
