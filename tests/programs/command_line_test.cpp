// Each program as a user starts it from a shell: --help and --version answer
// without doing the program's work, and bad input says what is wrong, with
// the exit status a script can act on.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "child_program.h"
#include "scratch_folder.h"

namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;  // the program's name first, as in bin/
    int exitStatus;
    std::string output;             // what standard output begins with
    std::string errors;             // what standard error begins with
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Each program is started in a scratch folder of its own: no display, no
// console listening, and its XDG folders empty.
TEST_P(CommandLine, AnswersAsATableSays)
{
    const CommandLineCase& c = GetParam();
    ScratchFolder scratch;
    const std::string program = scratch.program("2");
    std::vector<std::string> args = c.args;
    args[0] = std::string(PUMP_BIN_DIR) + "/" + args[0];
    for (std::string& arg : args)
        if (arg == "PROGRAM")
            arg = program;
    const pid_t pid = startProgram(args,
                                   {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=" + scratch.folder,
                                    "XDG_CONFIG_HOME=" + scratch.folder, "XDG_DATA_HOME=" + scratch.folder},
                                   scratch.file("out"), scratch.file("err"));
    ASSERT_GT(pid, 0);

    EXPECT_EQ(exitStatusOf(pid), c.exitStatus);
    const std::string output = readAll(scratch.file("out"));
    const std::string errors = readAll(scratch.file("err"));
    EXPECT_EQ(output.substr(0, c.output.size()), c.output) << output;
    EXPECT_EQ(errors.substr(0, c.errors.size()), c.errors) << errors;
    if (c.errors.empty()) {
        EXPECT_EQ(errors, "");
    }
}

std::vector<CommandLineCase> cases()
{
    const std::string version = " " PUMP_VERSION "\n";
    std::vector<std::string> programs = {"pump-console", "pump-run", "pump-ctl", "pump-simulator"};
    // The benchmark's programs where this build has them.
    std::istringstream bench(PUMP_BENCH_PROGRAMS);
    for (std::string name; bench >> name;)
        programs.push_back(name);
    std::vector<CommandLineCase> all;
    for (const std::string& program : programs) {
        all.push_back({"", {program, "--help"}, 0, "Usage: " + program, ""});
        all.push_back({"", {program, "--version"}, 0, program + version, ""});
    }
    all.push_back({"CtlUnknownCommandIsAUsageError", {"pump-ctl", "frobnicate"}, 2, "",
                   "pump-ctl: unknown command \"frobnicate\"; pump-ctl --help lists the commands.\n"});
    all.push_back({"CtlWithoutCommand", {"pump-ctl"}, 2, "", "Usage: pump-ctl"});
    all.push_back({"CtlNoConsole", {"pump-ctl", "get_state"}, 3, "", "pump-ctl: no console is listening"});
    all.push_back({"RunOnADeviceThatIsNoSerialLine", {"pump-run", "--port", "/dev/null", "PROGRAM"}, 3, "",
                   "COM port open failed!\n/dev/null: not a serial port: Inappropriate ioctl for device\n"});
    all.push_back({"RunUnknownOption", {"pump-run", "--frobnicate", "PROGRAM"}, 2, "", "pump-run: unknown option"});
    all.push_back({"SimulatorUnknownOption", {"pump-simulator", "--frobnicate"}, 2, "", "pump-simulator: unknown option"});
    return all;
}

// A case's name: its own, or the program and its option (PumpRunHelp).
std::string caseName(const ::testing::TestParamInfo<CommandLineCase>& info)
{
    if (*info.param.name)
        return info.param.name;
    std::string name;
    bool upper = true;
    for (const std::string& part : info.param.args)
        for (char ch : part) {
            if (std::isalnum(static_cast<unsigned char>(ch)))
                name += upper ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
            upper = !std::isalnum(static_cast<unsigned char>(ch));
        }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, ::testing::ValuesIn(cases()), caseName);

} // namespace
