// One job is told the same way everywhere: on one history with a running
// job, an interrupted one, completed ones in ul and in ml, and a pair on
// both sides of a damaged line, `list`, `show`, the CSV export and the
// window's table give each job the same outcome word and volume words.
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
        const std::size_t gap = row.find("  ", from);
        cells.push_back(row.substr(from, gap - from));
        if (gap == std::string::npos)
            break;
        from = row.find_first_not_of(' ', gap);
    }
    return cells;
}

std::vector<std::string> csvFields(const std::string& row)
{
    std::vector<std::string> fields;
    std::istringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

TEST(OnePresentation, ListShowCsvAndTheWindowAgreeWordForWord)
{
    const std::int64_t now = T0 + 3600 * 1000;
    HistoryFile history;
    history.endedRun("done-ul", T0, "completed", 60'000, 100);
    const PumpChannelSettings inMl = channelValues("1", "ml/min");
    history.startRun("done-ml", T0 + 100'000, Channel::A, inMl, planFor(inMl, 300));
    history.moving("done-ml", T0 + 100'250, Channel::A);
    history.end("done-ml", T0 + 400'300, "completed", Channel::A, DispensedDose{300'000, 4993.5, false});
    history.endedRun("before-break", T0 + 500'000, "stopped", 3000, 5);
    history.appendRaw("edited by hand\n");
    history.endedRun("after-break", T0 + 600'000, "far limit", 2105, 3.5);
    const PumpChannelSettings inUl = channelValues("100", "ul/min");
    history.startRun("gone", now - 600'000, Channel::A, inUl, planFor(inUl, 60));
    history.moving("gone", now - 599'000, Channel::A);
    history.message("gone", now - 598'000, "the writer was killed after this line");
    history.startRun("live", now - 20'000, Channel::A, inUl, planFor(inUl, 60));
    history.moving("live", now - 19'400, Channel::A);

    const std::map<std::string, Words> expected{
        {"done-ul", {"completed", "100 ul"}},
        {"done-ml", {"completed", "4.9935 ml"}},
        {"before-break", {"damaged", "5 ul"}},
        {"after-break", {"damaged", "3.5 ul"}},
        {"gone", {"interrupted", "at least 1.66664 ul"}},
        {"live", {"running", "at least 0 ul"}},
    };

    HistoryReader reader;
    ASSERT_EQ(reader.readFile(history.path()), std::nullopt);
    reader.finish();
    const auto& jobs = reader.jobs();
    ASSERT_EQ(jobs.size(), expected.size());

    char* printed = nullptr;
    std::size_t printedSize = 0;
    std::FILE* out = open_memstream(&printed, &printedSize);
    writeJobTable(out, jobsBetween(jobs, std::nullopt, std::nullopt), now);
    std::fclose(out);
    std::istringstream table(std::string(printed, printedSize));
    std::free(printed);
    std::string row;
    std::getline(table, row);
    std::map<std::string, Words> listed;
    while (std::getline(table, row)) {
        const auto cells = cellsOf(row);
        ASSERT_EQ(cells.size(), 9u) << row;
        listed[cells[8]] = {cells[5], cells[6]};
    }

    std::map<std::string, Words> shown;
    for (const JobSummary& job : jobs) {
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
    const auto header = csvFields(row.substr(0, row.size() - 1));
    const auto column = [&](const char* name) { return std::size_t(std::find(header.begin(), header.end(), name) - header.begin()); };
    while (std::getline(csv, row)) {
        const auto fields = csvFields(row.substr(0, row.size() - 1));
        exported[fields[column("job")]] = {fields[column("outcome")], fields[column("volume")]};
    }

    HistoryWindow window(history.qpath());
    window.setClock([&] { return now; });
    ASSERT_TRUE(startAndLoad(window));
    std::map<std::string, Words> windowed;
    const HistoryTableModel* model = window.model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const auto cell = [&](int c) { return model->index(r, c).data(Qt::AccessibleTextRole).toString().toStdString(); };
        windowed[model->jobAt(r)->job] = {cell(HistoryTableModel::OutcomeColumn), cell(HistoryTableModel::VolumeAColumn)};
    }

    for (const auto& [job, words] : expected) {
        for (const auto* told : {&listed, &shown, &exported, &windowed}) {
            ASSERT_TRUE(told->count(job)) << job;
            EXPECT_EQ(told->at(job).outcome, words.outcome) << job;
            EXPECT_EQ(told->at(job).volume, words.volume) << job;
        }
    }
}

} // namespace
