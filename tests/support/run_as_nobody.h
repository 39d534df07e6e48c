#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include "child_program.h"
#include "scratch_folder.h"

// Checks that rest on file or device permissions, which do not bind root: run
// as root, the test runs itself again, this one test alone, as the account
// nobody (setpriv), with a scratch folder of nobody's as its TMPDIR, HOME and
// XDG folders. Fails, never skips, when that cannot be done.
class AsNobody {
public:
    // Whether the test has to run as nobody to mean anything.
    static bool needed() { return ::geteuid() == 0; }

    // Runs the current test as nobody and fails it with that run's output
    // unless it passed there.
    static void runCurrentTest()
    {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr) << "no account nobody to run the test as";
        char folder[] = "/tmp/pump-test-nobody-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        const std::string scratch = folder;
        ASSERT_EQ(::chown(folder, nobody->pw_uid, nobody->pw_gid), 0);
        const std::string output = scratch + "/output";
        const int status = spawn(scratch, output);
        const std::string text = readAll(output) + readAll(output + ".err");
        std::filesystem::remove_all(scratch);
        // A filter that matched nothing would pass too: the one test must have run.
        EXPECT_TRUE(status == 0 && text.find("[  PASSED  ] 1 test.") != std::string::npos)
            << "as nobody (exit status " << status << "):\n" << text;
    }

private:
    static std::string currentTestName()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(test->test_suite_name()) + "." + test->name();
    }

    // This program as nobody, the current test alone; its exit status, or -1.
    static int spawn(const std::string& scratch, const std::string& output)
    {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        const pid_t pid = startProgram({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", self,
                                        "--gtest_filter=" + currentTestName()},
                                       {"TMPDIR=" + scratch, "HOME=" + scratch, "XDG_RUNTIME_DIR=" + scratch,
                                        "XDG_CONFIG_HOME=" + scratch, "XDG_DATA_HOME=" + scratch},
                                       output, output + ".err");
        return pid > 0 ? exitStatusOf(pid) : -1;
    }
};
