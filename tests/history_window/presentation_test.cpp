// One job is told the same way everywhere: on one history with a running
// job, an interrupted one, completed ones in ul and in ml, a pair on both
// sides of a damaged line, a completed sequence (with an operator step and a
// dose step paused and resumed), a sequence killed in its second step and one
// whose step still runs, `list`, `show`, the CSV export and the window's
// table give each job the same outcome word and volume words, and `list` and
// the window show each sequence's steps right below it, newest first.
#include <gtest/gtest.h>

#include <QTableView>

#include <cstdio>
#include <map>
#include <sstream>

#include "history_fixture.h"
#include "history_listing.h"
#include "history_reader.h"
#include "history_table_model.h"
#include "history_window.h"

namespace {

// What one presentation says about a job, keyed by job id so the four presentations below can be
// compared word for word.
struct Words {
    std::string outcome;
    std::string volume;  // channel A's
};

// The table's cells are set apart by two blanks or more.
std::vector<std::string> cellsOf(const std::string& row)
{
    std::vector<std::string> cells;
    std::size_t from = 0;
    while (from < row.size()) {
        // Splits on runs of two or more blanks, so words joined by one blank stay one cell: "a  b
        // c   d" gives "a", "b c" and "d". Trailing blanks add no cell, because find_first_not_of
        // then returns npos and the loop ends.
        const std::size_t gap = row.find("  ", from);
        // On the last cell gap is npos, so gap - from exceeds what is left and substr takes
        // everything to the row's end.
        cells.push_back(row.substr(from, gap - from));
        if (gap == std::string::npos)
            break;
        from = row.find_first_not_of(' ', gap);
    }
    return cells;
}

// Splits at every comma; a final comma adds no empty field, since getline then has nothing left to
// read.
std::vector<std::string> csvFields(const std::string& row)
{
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

// Writes one history, reads it once, then collects the outcome and volume words from the listing,
// each job's timeline, the CSV export and the window's model, and checks all four against
// expected.
TEST(OnePresentation, ListShowCsvAndTheWindowAgreeWordForWord)
{
    // Every presentation gets this same clock, one hour after T0. Whether a job with no end line
    // reads as running or interrupted depends on how far its last line lies from now.
    const std::int64_t now = T0 + 3600 * 1000;
    HistoryFile history;
    // endedRun's last argument is the volume in ul: the 100 here is listed as "100 ul".
    history.endedRun("done-ul", T0, "completed", 60'000, 100);
    // A channel set in ml/min makes the job's volume read in ml: 4993.5 ul becomes "4.9935 ml".
    const PumpChannelSettings inMl = channelValues("1", "ml/min");
    history.startRun("done-ml", T0 + 100'000, Channel::A, inMl, planFor(inMl, 300));
    history.moving("done-ml", T0 + 100'250, Channel::A);
    history.end("done-ml", T0 + 400'300, "completed", Channel::A, DispensedDose{300'000, 4993.5, false});
    history.endedRun("before-break", T0 + 500'000, "stopped", 3000, 5);
    // A line not in the history's format: the jobs on both sides of it keep their volumes, but
    // their outcome reads "damaged".
    history.appendRaw("edited by hand\n");
    history.endedRun("after-break", T0 + 600'000, "far limit", 2105, 3.5);
    // seq-done runs three steps. The first is a dose step. The second waits for an operator to
    // change the syringe. The third is stopped at 166.45 ul, paused, resumed and finished by a
    // second run. Its total is the sum of its runs, 998.7 + 166.45 + 332.9 = 1498.05 ul, shown as
    // "1.49805 ml". It reads completed although run 3a stopped.
    const std::int64_t done = T0 + 700'000;
    history.startSequence("seq-done", done, 3, "ml/min");
    history.step("seq-done", done + 10, "1", StepState::Running);
    history.startStep("seq-done-1", done + 20, inMl, planFor(inMl, 60), "seq-done", "1");
    history.moving("seq-done-1", done + 100, Channel::A);
    history.end("seq-done-1", done + 60'100, "completed", Channel::A, DispensedDose{60'000, 998.7, false});
    history.step("seq-done", done + 60'200, "1", StepState::Done);
    history.step("seq-done", done + 60'210, "2", StepState::WaitingForOperator, "Change the syringe.");
    history.step("seq-done", done + 90'210, "2", StepState::StillWaiting);
    history.step("seq-done", done + 95'000, "2", StepState::Done);
    history.step("seq-done", done + 95'010, "3", StepState::Running);
    history.startStep("seq-done-3a", done + 95'020, inMl, planFor(inMl, 30), "seq-done", "3");
    history.moving("seq-done-3a", done + 95'100, Channel::A);
    history.end("seq-done-3a", done + 105'100, "stopped", Channel::A, DispensedDose{10'000, 166.45, false});
    history.step("seq-done", done + 105'200, "3", StepState::Paused);
    history.step("seq-done", done + 110'000, "3", StepState::Resumed);
    history.startStep("seq-done-3b", done + 110'020, inMl, planFor(inMl, 20), "seq-done", "3");
    history.moving("seq-done-3b", done + 110'100, Channel::A);
    history.end("seq-done-3b", done + 130'100, "completed", Channel::A, DispensedDose{20'000, 332.9, false});
    history.step("seq-done", done + 130'200, "3", StepState::Done);
    history.end("seq-done", done + 130'300, "completed", Channel::A, DispensedDose{90'000, 1498.05, false});
    history.message("seq-done", done + 130'400, "Sequence completed");
    const PumpChannelSettings inUl = channelValues("100", "ul/min");
    // seq-cut starts 15 minutes before now. Its second step's run has no line after stillMoving,
    // so both that run and the sequence read as interrupted.
    const std::int64_t cut = now - 900'000;
    history.startSequence("seq-cut", cut, 2, "ul/min");
    history.step("seq-cut", cut + 10, "1", StepState::Running);
    history.startStep("seq-cut-1", cut + 20, inUl, planFor(inUl, 60), "seq-cut", "1");
    history.moving("seq-cut-1", cut + 100, Channel::A);
    history.end("seq-cut-1", cut + 60'100, "completed", Channel::A, DispensedDose{60'000, 100, false});
    history.step("seq-cut", cut + 60'200, "1", StepState::Done);
    history.step("seq-cut", cut + 60'210, "2", StepState::Running);
    history.startStep("seq-cut-2", cut + 60'220, inUl, planFor(inUl, 60), "seq-cut", "2");
    history.moving("seq-cut-2", cut + 60'300, Channel::A);
    history.stillMoving("seq-cut-2", cut + 61'300, Channel::A);
    // gone moved from now - 599'000 to its last line at now - 598'000. That is one second at 100
    // ul/min, shown as the lower bound "at least 1.66664 ul", the same as seq-cut-2's one second.
    // seq-cut adds this to step 1's 100 ul for "at least 101.667 ul".
    history.startRun("gone", now - 600'000, Channel::A, inUl, planFor(inUl, 60));
    history.moving("gone", now - 599'000, Channel::A);
    history.message("gone", now - 598'000, "the writer was killed after this line");
    // Its own last line is old, its step's is not: it runs.
    history.startSequence("seq-live", now - 300'000, 1, "ul/min");
    history.step("seq-live", now - 299'990, "1", StepState::Running);
    history.startStep("seq-live-1", now - 299'980, inUl, planFor(inUl, 3600), "seq-live", "1");
    // seq-live-1 moved from now - 100'000 to its last line at now - 40'000. Those 60 s at 100
    // ul/min give "at least 99.9986 ul", and seq-live shows the same total.
    history.moving("seq-live-1", now - 100'000, Channel::A);
    history.stillMoving("seq-live-1", now - 40'000, Channel::A);
    // live's last line is its moving line, so no moving time lies before it and its bound is "at
    // least 0 ul".
    history.startRun("live", now - 20'000, Channel::A, inUl, planFor(inUl, 60));
    history.moving("live", now - 19'400, Channel::A);

    // The words each presentation must give. Jobs set in ml/min show ml and the others ul. Volumes
    // known only up to a job's last line start with "at least".
    const std::map<std::string, Words> expected{
        {"done-ul", {"completed", "100 ul"}},
        {"done-ml", {"completed", "4.9935 ml"}},
        {"before-break", {"damaged", "5 ul"}},
        {"after-break", {"damaged", "3.5 ul"}},
        {"gone", {"interrupted", "at least 1.66664 ul"}},
        {"live", {"running", "at least 0 ul"}},
        {"seq-done", {"completed", "1.49805 ml"}},
        {"seq-done-1", {"completed", "0.9987 ml"}},
        {"seq-done-3a", {"stopped", "0.16645 ml"}},
        {"seq-done-3b", {"completed", "0.3329 ml"}},
        {"seq-cut", {"interrupted", "at least 101.667 ul"}},
        {"seq-cut-1", {"completed", "100 ul"}},
        {"seq-cut-2", {"interrupted", "at least 1.66664 ul"}},
        {"seq-live", {"running", "at least 99.9986 ul"}},
        {"seq-live-1", {"running", "at least 99.9986 ul"}},
    };
    // Top-level jobs come newest start first, each sequence followed by its steps, also newest
    // first. seq-cut at T0 + 2'700'000 comes before seq-done at T0 + 700'000.
    const std::vector<std::string> newestFirst{
        "live", "seq-live", "seq-live-1", "gone", "seq-cut", "seq-cut-2", "seq-cut-1", "seq-done", "seq-done-3b", "seq-done-3a", "seq-done-1",
        "after-break", "before-break", "done-ml", "done-ul"};

    HistoryReader reader;
    // readFile returns std::nullopt when the file was read, and finish() is called before jobs()
    // is taken. The reader must yield one summary for each of the 15 jobs and steps, damaged ones
    // included.
    ASSERT_EQ(reader.readFile(history.path()), std::nullopt);
    reader.finish();
    const auto& jobs = reader.jobs();
    ASSERT_EQ(jobs.size(), expected.size());

    char* printed = nullptr;
    std::size_t printedSize = 0;
    // open_memstream collects what writeJobTable prints into a malloc'd buffer. fclose flushes it
    // and sets printed and printedSize, and the text is copied out before free.
    std::FILE* out = open_memstream(&printed, &printedSize);
    writeJobTable(out, jobsBetween(jobs, std::nullopt, std::nullopt), now);
    std::fclose(out);
    std::istringstream table(std::string(printed, printedSize));
    std::free(printed);
    std::string row;
    // Skips the header row.
    std::getline(table, row);
    std::map<std::string, Words> listed;
    std::vector<std::string> listedOrder;
    while (std::getline(table, row)) {
        const auto cells = cellsOf(row);
        // Each row must split into nine cells: cell 5 is the outcome, 6 channel A's volume and 8
        // the job id.
        ASSERT_EQ(cells.size(), 9u) << row;
        listed[cells[8]] = {cells[5], cells[6]};
        listedOrder.push_back(cells[8]);
    }
    EXPECT_EQ(listedOrder, newestFirst);

    std::map<std::string, Words> shown;
    for (const JobSummary& job : jobs) {
        // In the timeline, the outcome is the rest of the "Outcome: " line (9 characters skipped).
        // A's volume runs from after "\nA: " (4 characters) up to " in ".
        const std::string text = jobTimeline(job, now);
        const auto outcome = text.find("Outcome: ");
        const auto volume = text.find("\nA: ", outcome);
        ASSERT_NE(volume, std::string::npos) << text;
        const auto volumeEnd = text.find(" in ", volume);
        shown[job.job] = {text.substr(outcome + 9, text.find('\n', outcome) - outcome - 9),
                          text.substr(volume + 4, volumeEnd - volume - 4)};
    }

    std::map<std::string, Words> exported;
    std::istringstream csv(jobsCsv(jobs, now));
    std::getline(csv, row);
    // The header fixes each column's position, and column looks a name up there, so the export's
    // column order is not assumed.
    const auto header = csvFields(row.substr(0, row.size() - 1));
    const auto column = [&](const char* name) { return std::size_t(std::find(header.begin(), header.end(), name) - header.begin()); };
    while (std::getline(csv, row)) {
        const auto fields = csvFields(row.substr(0, row.size() - 1));
        exported[fields[column("job")]] = {fields[column("outcome")], fields[column("volume")]};
    }

    // The window reads the same file under the same clock, so its running and interrupted words
    // must match those of the text views.
    HistoryWindow window(history.qpath());
    window.setClock([&] { return now; });
    ASSERT_TRUE(startAndLoad(window));
    std::map<std::string, Words> windowed;
    std::vector<std::string> windowOrder;
    const HistoryTableModel* model = window.model();
    for (int r = 0; r < model->rowCount(); ++r) {
        // Compares each cell's accessible text, the words a screen reader is given.
        const auto cell = [&](int c) { return model->index(r, c).data(Qt::AccessibleTextRole).toString().toStdString(); };
        windowed[model->jobAt(r)->job] = {cell(HistoryTableModel::OutcomeColumn), cell(HistoryTableModel::VolumeAColumn)};
        windowOrder.push_back(model->jobAt(r)->job);
    }
    EXPECT_EQ(windowOrder, newestFirst);

    // Every expected job must appear in all four presentations with exactly the expected outcome
    // and volume words; the ASSERT stops at the first presentation missing a job.
    for (const auto& [job, words] : expected) {
        for (const auto* told : {&listed, &shown, &exported, &windowed}) {
            ASSERT_TRUE(told->count(job)) << job;
            EXPECT_EQ(told->at(job).outcome, words.outcome) << job;
            EXPECT_EQ(told->at(job).volume, words.volume) << job;
        }
    }
}

} // namespace
