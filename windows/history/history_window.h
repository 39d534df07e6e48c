#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "job_view.h"

class HistoryFilter;
class HistoryFollower;
struct JobSummary;
class HistoryTableModel;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;
class VolumeChart;

// The "Run history" window: the table of jobs (newest first) with a text
// filter and a date range, and the selected job's timeline and chart of
// delivered volume, following the history file while jobs run.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // Milliseconds since 1970, UTC.
    using Clock = std::function<std::int64_t()>;
    // The whole history as CSV text.
    using CsvExport = std::function<std::string(const std::deque<JobSummary>& jobs)>;

    explicit HistoryWindow(const QString& historyPath, QWidget* parent = nullptr);

    // Reads the history, on a thread of its own, and starts following it.
    void start();
    bool loading() const;
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setCsvExport(CsvExport csvExport) { csvExport_ = std::move(csvExport); }

    // Saves the chart as an image: SVG for a ".svg" path, PNG otherwise.
    // An empty string or the reason it failed.
    QString saveChart(const QString& path);
    // Saves the whole history as CSV; an empty string or the reason it failed.
    QString saveCsv(const QString& path);

    HistoryTableModel* model() const { return model_; }
    HistoryFilter* filter() const { return filter_; }
    QTableView* table() const { return table_; }
    VolumeChart* chart() const { return chart_; }
    QTreeWidget* timeline() const { return timeline_; }
    QLabel* damageBar() const { return damageBar_; }
    QLabel* chartSummary() const { return chartSummary_; }
    QLineEdit* filterEdit() const { return filterEdit_; }
    QTimer* liveTimer() { return &liveTimer_; }
    HistoryFollower* follower() const { return follower_; }
    // The selected job's id; empty for none.
    QString selectedJobId() const;

private:
    void historyGrew(std::size_t previousCount, const std::vector<std::size_t>& changed);
    void jobsReplaced();
    void setDamage(const QString& text);
    QWidget* buildFilterRow();
    QWidget* buildButtonRow();
    void applyDateRange();
    void selectionChanged();
    void showSelectedJob();
    void tick();
    void exportChart();
    void exportCsv();
    void warn(const QString& title, const QString& text);

    HistoryTableModel* model_ = nullptr;
    HistoryFilter* filter_ = nullptr;
    QLabel* damageBar_ = nullptr;
    QLineEdit* filterEdit_ = nullptr;
    QCheckBox* dateRange_ = nullptr;
    QDateEdit* fromDate_ = nullptr;
    QDateEdit* untilDate_ = nullptr;
    QTableView* table_ = nullptr;
    QTreeWidget* timeline_ = nullptr;
    VolumeChart* chart_ = nullptr;
    QLabel* chartSummary_ = nullptr;
    QPushButton* exportChartButton_ = nullptr;
    QPushButton* exportCsvButton_ = nullptr;
    QTimer liveTimer_;
    HistoryFollower* follower_ = nullptr;
    std::optional<std::size_t> selectedJob_;  // index in the follower's jobs
    Clock clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    CsvExport csvExport_;
};
