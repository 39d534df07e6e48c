// The writer against the file system's failures and against other writers:
// a file-size limit and a folder it may not write, two processes appending at
// once, and processes killed while they write.
#include "history_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <thread>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "history_reader.h"
#include "history_sample.h"

namespace {

// Runs body in a child process.
template <typename Body>
pid_t spawnChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

// The child's exit status, or -1 when a signal ended it.
int exitStatusOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HistoryRecord message(const std::string& job, const std::string& text)
{
    return {job, std::chrono::system_clock::now(), JobMessage{text}};
}

HistoryReader readBack(const std::string& path)
{
    HistoryReader reader;
    EXPECT_EQ(reader.readFile(path), std::nullopt);
    reader.finish();
    return reader;
}

// Ways a history cannot be written. A child writes three records through a
// writer and exits with the number of failures reported to it (the handler
// must run once), plus ten when the failure's text is not the one expected.
struct FailureCase {
    const char* name;
    std::function<void(const std::string& folder, const std::string& path)> prepare;  // in the test
    std::function<void(const std::string& path)> inChild;                              // before writing
    std::string reason;
};

class HistoryWriteFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(HistoryWriteFailureTest, IsReportedOnceAndLeavesTheFileAsItWas)
{
    Scratch scratch;
    const std::string folder = scratch.file("Dode Dezezivo Zoru");
    const std::string path = folder + "/history.jsonl";
    append(path, "a1", 0, JobMessage{"before"});
    const std::string before = readText(path);
    GetParam().prepare(scratch.folder, path);
    const pid_t child = spawnChild([&] {
        GetParam().inChild(path);
        std::atomic<int> reports = 0;
        bool expected = true;
        {
            HistoryWriter writer(path, [&](const HistoryWriteError& error) {
                ++reports;
                expected = error.reason == GetParam().reason
                    && error.text().starts_with("Could not write the run history\n");
            });
            for (int i = 0; i < 3; ++i)
                writer.enqueue(message("b2", std::string(200, 'x')));
            writer.flush();
            if (!writer.failure())
                return 100;
        }
        return reports + (expected ? 0 : 10);
    });
    EXPECT_EQ(exitStatusOf(child), 1);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(readText(path), before);
}

// A root test process runs the child as nobody, so that permissions count.
void dropToNobody()
{
    if (geteuid() != 0)
        return;
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || setuid(nobody->pw_uid) != 0)
        _exit(99);
}

using std::filesystem::perms;

INSTANTIATE_TEST_SUITE_P(Files, HistoryWriteFailureTest, testing::Values(
    // The file may grow by less than the line: nothing of the line goes in.
    FailureCase{"FileSizeLimit", [](const std::string&, const std::string&) {},
                [](const std::string& path) {
                    std::signal(SIGXFSZ, SIG_IGN);
                    const rlimit limit{rlim_t(std::filesystem::file_size(path) + 100), RLIM_INFINITY};
                    setrlimit(RLIMIT_FSIZE, &limit);
                },
                "File too large"},
    FailureCase{"ReadOnlyHistory",
                [](const std::string& scratch, const std::string& path) {
                    std::filesystem::permissions(scratch, perms::all);
                    std::filesystem::permissions(path, perms::owner_read | perms::others_read);
                    std::filesystem::permissions(scratch + "/Dode Dezezivo Zoru",
                                                 perms::owner_read | perms::owner_exec | perms::others_read
                                                     | perms::others_exec);
                },
                [](const std::string&) { dropToNobody(); }, "Permission denied"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Two processes append at once, each through its own writer: every line whole,
// each process's lines in its order, and one chain through all of them.
TEST(HistoryWritersTest, TwoProcessesAtOnceKeepOneChain)
{
    Scratch scratch;
    const std::string path = scratch.file("history.jsonl");
    constexpr int LINES = 150;
    std::vector<pid_t> children;
    for (const char* job : {"aaaa", "bbbb"}) {
        children.push_back(spawnChild([&] {
            HistoryWriter writer(path);
            for (int i = 0; i < LINES; ++i)
                writer.enqueue(message(job, std::to_string(i) + std::string(3000, 'x')));
            writer.flush();
            return writer.failure() ? 1 : 0;
        }));
    }
    for (pid_t child : children)
        EXPECT_EQ(exitStatusOf(child), 0);
    HistoryReader reader = readBack(path);
    EXPECT_EQ(reader.lineCount(), 2 * LINES);
    EXPECT_TRUE(reader.badLines().empty());
    for (const char* job : {"aaaa", "bbbb"}) {
        const auto& events = reader.findJob(job)->events;
        ASSERT_EQ(events.size(), std::size_t(LINES));
        for (int i = 0; i < LINES; ++i)
            EXPECT_EQ(events[std::size_t(i)].text, std::to_string(i) + std::string(3000, 'x'));
    }
}

// Processes killed at random moments while they append lines that cross page
// boundaries. Linux can cut a write that spans pages of the file when SIGKILL
// comes between two pages: the line being written is then lost, as a power
// cut loses it, and its start stays behind without a line end. The next writer
// ends it and chains past it, so the history shows no damage and verifies;
// nothing else is lost or torn.
TEST(HistoryWritersTest, KilledWritersLoseAtMostTheLineBeingWritten)
{
    Scratch scratch;
    const std::string path = scratch.file("history.jsonl");
    std::mt19937 random(19);
    std::uniform_int_distribution<int> delayUs(0, 20'000);
    constexpr int KILLS = 200;
    for (int kill = 0; kill < KILLS; ++kill) {
        const pid_t child = spawnChild([&] {
            HistoryWriter writer(path);
            for (int i = 0;; ++i) {
                writer.enqueue(message("k" + std::to_string(kill), std::string(5000 + i % 3000, 'x')));
                if (i % 4 == 3)
                    writer.flush();
            }
            return 0;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        EXPECT_EQ(exitStatusOf(child), -1);
    }
    HistoryReader reader = readBack(path);
    EXPECT_GT(reader.lineCount(), KILLS / 2);
    EXPECT_FALSE(reader.firstDamage().has_value()) << reader.firstDamage()->text();
    int torn = 0;
    for (const BadLine& line : reader.badLines())
        torn += line.fault == BadLine::Fault::Torn;
    EXPECT_LE(torn, KILLS);
    std::printf("%lld lines from %d killed writers, %d of them cut by the kill\n",
                static_cast<long long>(reader.lineCount()), KILLS, torn);
}

} // namespace
