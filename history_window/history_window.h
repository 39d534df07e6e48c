#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "job_view.h"

class HistoryFilter;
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
// delivered volume. It shows what it is given; HistoryFollower feeds it.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // Writes the whole history as CSV to a path; an empty string or the reason it failed.
    using CsvExport = std::function<QString(const QString& path)>;

    explicit HistoryWindow(QWidget* parent = nullptr);

    void setJobs(std::vector<JobView> jobs);
    void putJob(JobView job);
    // The first bad line, in words, shown in a bar above the table; empty hides it.
    void setDamage(const QString& text);
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setCsvExport(CsvExport csvExport) { csvExport_ = std::move(csvExport); }

    // Saves the chart as an image: SVG for a ".svg" path, PNG otherwise.
    // An empty string or the reason it failed.
    QString saveChart(const QString& path);

    HistoryTableModel* model() const { return model_; }
    HistoryFilter* filter() const { return filter_; }
    QTableView* table() const { return table_; }
    VolumeChart* chart() const { return chart_; }
    QTreeWidget* timeline() const { return timeline_; }
    QLabel* damageBar() const { return damageBar_; }
    QLabel* chartSummary() const { return chartSummary_; }
    QLineEdit* filterEdit() const { return filterEdit_; }
    QTimer* liveTimer() { return &liveTimer_; }
    QString selectedJobId() const { return selectedJobId_; }

private:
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
    QString selectedJobId_;
    Clock clock_ = [] { return QDateTime::currentDateTimeUtc(); };
    CsvExport csvExport_;
};
