/*
 * Builds the run history window and keeps it in step with the history as it grows. The follower
 * reads the file on its own thread and signals loaded, grew or a problem; the window passes these
 * on to the table model, which the filter proxy wraps for the table, so table rows are mapped
 * through the filter before the model can name their job. selectedJob_ holds the selected job's
 * index into the history, and showSelectedJob redraws the timeline and chart from it, again on
 * each timer tick while a curve still grows. Reading begins only when start is called.
 */
#include "history_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableView>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

#include "history_filter.h"
#include "history_follower.h"
#include "job_summary_view.h"
#include "history_table_model.h"
#include "volume_chart.h"
#include "app_icon.h"

namespace {

// Column widths from sample texts: measuring 100,000 rows to fit them would
// cost the window its start.
void setColumnWidths(QTableView* table)
{
    const QFontMetrics metrics(table->font());
    // Samples follow the order of the Column enum; the 16 pixels leave room for the cell's
    // margins.
    const char* const samples[HistoryTableModel::ColumnCount] = {
        "0000-00-00 00:00:00", "pump-run", "username", "program-file.txt", "4.1 (pass 2 of 3)", "device not connected",
        "at least 0000.00 ul", "at least 0000.00 ul"};
    for (int column = 0; column < HistoryTableModel::ColumnCount; ++column)
        table->setColumnWidth(column, metrics.horizontalAdvance(QString::fromUtf8(samples[column])) + 16);
}

} // namespace

HistoryWindow::HistoryWindow(const QString& historyPath, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Run history"));
    setToolTip(historyPath);
    // A child of the window, so it goes with it; its destructor tells the reading thread to end.
    follower_ = new HistoryFollower(historyPath, this);
    connect(follower_, &HistoryFollower::grew, this, &HistoryWindow::historyGrew);
    connect(follower_, &HistoryFollower::loaded, this, &HistoryWindow::jobsReplaced);
    connect(follower_, &HistoryFollower::problemChanged, this, &HistoryWindow::setDamage);
    setWindowIcon(appIcon());
    model_ = new HistoryTableModel(this);
    filter_ = new HistoryFilter(this);
    // The table shows the filter, not the model: view rows are filter rows, mapped with
    // mapFromSource and mapToSource wherever a job is looked up.
    filter_->setSourceModel(model_);

    damageBar_ = new QLabel(this);
    damageBar_->setWordWrap(true);
    damageBar_->setFrameShape(QFrame::StyledPanel);
    damageBar_->setStyleSheet(QStringLiteral("QLabel { background: #fff3cd; color: #5c3c00; padding: 6px; }"));
    damageBar_->setAccessibleName(QStringLiteral("History damaged"));
    damageBar_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Hidden until the follower reports a problem; setDamage shows and hides it.
    damageBar_->hide();

    table_ = new QTableView(this);
    table_->setModel(filter_);
    table_->setAccessibleName(QStringLiteral("Jobs, newest first"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Rows of one fixed height from the font, so the view never sizes rows from their contents,
    // however many jobs there are.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    setColumnWidths(table_);
    // The program column takes whatever width is left over.
    table_->horizontalHeader()->setSectionResizeMode(HistoryTableModel::ProgramColumn, QHeaderView::Stretch);

    timeline_ = new QTreeWidget(this);
    timeline_->setAccessibleName(QStringLiteral("Job timeline"));
    timeline_->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Event")});
    timeline_->setRootIsDecorated(false);
    timeline_->setColumnWidth(0, timeline_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 16);

    chart_ = new VolumeChart(this);
    chart_->setMinimumSize(360, 260);
    chartSummary_ = new QLabel(chart_->summary(), this);
    chartSummary_->setWordWrap(true);
    chartSummary_->setAccessibleName(QStringLiteral("Chart summary"));
    chartSummary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    chartSummary_->setFocusPolicy(Qt::StrongFocus);
    connect(chart_, &VolumeChart::summaryChanged, chartSummary_, &QLabel::setText);

    auto* chartBox = new QWidget(this);
    auto* chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(chart_, 1);
    chartLayout->addWidget(chartSummary_);

    auto* lower = new QSplitter(Qt::Horizontal, this);
    lower->addWidget(timeline_);
    lower->addWidget(chartBox);
    lower->setStretchFactor(1, 2);
    lower->setSizes({380, 720});
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(table_);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(damageBar_);
    layout->addWidget(buildFilterRow());
    layout->addWidget(splitter, 1);
    layout->addWidget(buildButtonRow());

    // Tab order runs down the layout, from the filter to the export buttons.
    setTabOrder(filterEdit_, dateRange_);
    setTabOrder(dateRange_, fromDate_);
    setTabOrder(fromDate_, untilDate_);
    setTabOrder(untilDate_, table_);
    setTabOrder(table_, timeline_);
    setTabOrder(timeline_, chart_);
    setTabOrder(chart_, chartSummary_);
    setTabOrder(chartSummary_, exportChartButton_);
    setTabOrder(exportChartButton_, exportCsvButton_);

    // The table has a selection model only once setModel has run, so this connection comes after
    // it.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &HistoryWindow::selectionChanged);
    // The timer runs only while a shown curve is growing; showSelectedJob starts and stops it.
    connect(&liveTimer_, &QTimer::timeout, this, &HistoryWindow::tick);
    resize(1100, 760);
}

QWidget* HistoryWindow::buildFilterRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    filterEdit_ = new QLineEdit(row);
    filterEdit_->setPlaceholderText(QStringLiteral("Program, user or outcome"));
    filterEdit_->setAccessibleName(QStringLiteral("Filter by program, user or outcome"));
    filterEdit_->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), row);
    filterLabel->setBuddy(filterEdit_);
    dateRange_ = new QCheckBox(QStringLiteral("&Dates from"), row);
    // Both dates start at today and stay disabled until the checkbox turns the range on.
    fromDate_ = new QDateEdit(QDate::currentDate(), row);
    untilDate_ = new QDateEdit(QDate::currentDate(), row);
    for (QDateEdit* edit : {fromDate_, untilDate_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
    }
    fromDate_->setAccessibleName(QStringLiteral("First day"));
    untilDate_->setAccessibleName(QStringLiteral("Last day"));
    auto* untilLabel = new QLabel(QStringLiteral("&until"), row);
    untilLabel->setBuddy(untilDate_);
    layout->addWidget(filterLabel);
    layout->addWidget(filterEdit_, 1);
    layout->addSpacing(12);
    layout->addWidget(dateRange_);
    layout->addWidget(fromDate_);
    layout->addWidget(untilLabel);
    layout->addWidget(untilDate_);

    // Each keystroke re-filters; setText skips text that did not change.
    connect(filterEdit_, &QLineEdit::textChanged, filter_, &HistoryFilter::setText);
    connect(dateRange_, &QCheckBox::toggled, this, [this](bool on) {
        fromDate_->setEnabled(on);
        untilDate_->setEnabled(on);
        applyDateRange();
    });
    connect(fromDate_, &QDateEdit::dateChanged, this, &HistoryWindow::applyDateRange);
    connect(untilDate_, &QDateEdit::dateChanged, this, &HistoryWindow::applyDateRange);
    return row;
}

QWidget* HistoryWindow::buildButtonRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    exportChartButton_ = new QPushButton(QStringLiteral("Export &Chart..."), row);
    exportCsvButton_ = new QPushButton(QStringLiteral("Export Table as C&SV..."), row);
    layout->addStretch(1);
    layout->addWidget(exportChartButton_);
    layout->addWidget(exportCsvButton_);
    connect(exportChartButton_, &QPushButton::clicked, this, &HistoryWindow::exportChart);
    connect(exportCsvButton_, &QPushButton::clicked, this, &HistoryWindow::exportCsv);
    return row;
}

void HistoryWindow::applyDateRange()
{
    // Unchecked, both ends are invalid dates, which leaves the range open on each side.
    if (dateRange_->isChecked())
        filter_->setDateRange(fromDate_->date(), untilDate_->date());
    else
        filter_->setDateRange({}, {});
}

void HistoryWindow::start()
{
    follower_->start();
    // The follower's first read reaches the window only through a queued call, so this shows the
    // jobs held so far; jobsReplaced rebuilds the rows once the load is done.
    model_->setJobs(&follower_->jobs(), clock_());
    // Row 0 is the newest job; with no rows, the timeline and chart are cleared.
    if (filter_->rowCount() > 0)
        table_->selectRow(0);
    else
        showSelectedJob();
}

bool HistoryWindow::loading() const
{
    return follower_->loading();
}

// The whole history is read: the newest job is selected, or the one
// selected before stays so.
void HistoryWindow::jobsReplaced()
{
    // The id is taken while selectedJob_ still names a job of the old rows, since setJobs rebuilds
    // them.
    const std::string selected = selectedJobId().toStdString();
    // Cleared so that nothing uses the old index while the model resets.
    selectedJob_.reset();
    model_->setJobs(&follower_->jobs(), clock_());
    const auto jobIndex = follower_->jobIndex(selected);
    // The job's model row is mapped to the filter's row; a job the filter hides maps to row -1,
    // and the top row is selected instead.
    const int row = jobIndex ? filter_->mapFromSource(model_->index(model_->rowOfJob(*jobIndex), 0)).row() : -1;
    if (row >= 0)
        table_->selectRow(row);
    else if (filter_->rowCount() > 0)
        table_->selectRow(0);
    else
        showSelectedJob();
}

void HistoryWindow::historyGrew(std::size_t previousCount, const std::vector<std::size_t>& changed)
{
    // Whoever watches the newest job goes on watching the newest: a new job
    // on top takes the selection from it.
    const bool followNewest = !selectedJob_ || table_->selectionModel()->currentIndex().row() == 0;
    // The index before the update tells below whether selecting row 0 moved the selection to
    // another job.
    const std::optional<std::size_t> selectedBefore = selectedJob_;
    // Rows inserted above move the current index down with its job, so without the next step the
    // selection would stay on the older job.
    model_->jobsGrew(previousCount, changed, clock_());
    const std::size_t count = follower_->jobs().size();
    // Selecting row 0 emits currentRowChanged only when the current row changes, and that handler
    // redraws the newly selected job.
    if (count > previousCount && followNewest && filter_->rowCount() > 0)
        table_->selectRow(0);
    // The newest job on top may be the one selected already: a sequence whose
    // new step came in below it.
    if (selectedJob_ && selectedJob_ == selectedBefore
        && std::find(changed.begin(), changed.end(), *selectedJob_) != changed.end())
        showSelectedJob();
}

QString HistoryWindow::selectedJobId() const
{
    // Empty when nothing is selected or the selected job has no row.
    const JobSummary* job = selectedJob_ ? model_->jobAt(model_->rowOfJob(*selectedJob_)) : nullptr;
    return job ? QString::fromStdString(job->job) : QString();
}

void HistoryWindow::setDamage(const QString& text)
{
    damageBar_->setText(text);
    damageBar_->setVisible(!text.isEmpty());
}

void HistoryWindow::selectionChanged()
{
    // With nothing current, the mapped index is invalid and its row -1, so jobAt gives null and
    // selectedJob_ stays empty.
    const QModelIndex current = filter_->mapToSource(table_->selectionModel()->currentIndex());
    selectedJob_.reset();
    if (model_->jobAt(current.row()))
        selectedJob_ = model_->jobIndexOf(current.row());
    showSelectedJob();
}

void HistoryWindow::showSelectedJob()
{
    const std::int64_t now = clock_();
    // Running rows are rechecked for the same moment the chart is drawn for, so table and chart
    // agree.
    model_->setNow(now);
    const JobSummary* summary = selectedJob_ ? model_->jobAt(model_->rowOfJob(*selectedJob_)) : nullptr;
    // A sequence's view is built with its steps, oldest first.
    const std::optional<JobView> job =
        summary ? std::optional<JobView>(jobView(*summary, now, model_->stepsOf(*selectedJob_))) : std::nullopt;
    chart_->showJob(job ? &*job : nullptr);
    timeline_->clear();
    if (job) {
        QList<QTreeWidgetItem*> items;
        for (const JobEventView& event : job->events) {
            // Event times are shown in local time, to the millisecond.
            auto* item = new QTreeWidgetItem({event.time.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")), event.text});
            item->setToolTip(1, event.text);
            items << item;
        }
        timeline_->addTopLevelItems(items);
    }
    const bool growing = std::any_of(chart_->curves().begin(), chart_->curves().end(),
                                     [](const VolumeCurve& curve) { return curve.growing; });
    if (!growing) {
        liveTimer_.stop();
        return;
    }
    // One tick per pixel of the time axis, at most ten a second.
    const double axisSeconds = static_cast<QValueAxis*>(chart_->chart()->axes(Qt::Horizontal).first())->max()
        * chart_->scale().secondsPerUnit;
    // The plot width counts as at least 100 pixels, which also keeps a zero width from dividing.
    // Example: a 600-second axis over 800 pixels gives 600 * 1000 / 800 = 750 ms; a 10-second axis
    // gives 12 ms, raised to 100; the period never exceeds a minute.
    const double pixels = std::max(100.0, chart_->chart()->plotArea().width());
    liveTimer_.start(std::clamp(static_cast<int>(axisSeconds * 1000 / pixels), 100, 60000));
}

void HistoryWindow::tick()
{
    showSelectedJob();
}

QString HistoryWindow::saveChart(const QString& path)
{
    // Only a name ending in .svg, in any letter case, is written as SVG; every other name gets a
    // PNG, whatever its extension.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return file.errorString();
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(chart_->size());
        // Size and view box match the widget, so the drawing keeps its on-screen scale; the chart
        // summary becomes the SVG description.
        svg.setViewBox(chart_->rect());
        svg.setTitle(QStringLiteral("Delivered volume"));
        svg.setDescription(chart_->summary());
        QPainter painter(&svg);
        chart_->render(&painter);
        painter.end();
        // The file's error is checked once the painter has ended and written all its output.
        return file.error() == QFileDevice::NoError ? QString() : file.errorString();
    }
    QImageWriter writer(path, "png");
    // The widget is grabbed at its on-screen size.
    if (!writer.write(chart_->grab().toImage()))
        return writer.errorString();
    return {};
}

void HistoryWindow::exportChart()
{
    QString filterUsed;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Chart"), QString(),
                                                QStringLiteral("PNG image (*.png);;SVG image (*.svg)"), &filterUsed);
    if (path.isEmpty())
        return;
    // A name without a dot gets the extension of the filter chosen in the dialog.
    if (!path.contains(QLatin1Char('.')))
        path += filterUsed.startsWith(QLatin1String("SVG")) ? QStringLiteral(".svg") : QStringLiteral(".png");
    const QString error = saveChart(path);
    if (!error.isEmpty())
        warn(QStringLiteral("Could not export the chart"), path + QLatin1Char('\n') + error);
}

QString HistoryWindow::saveCsv(const QString& path)
{
    // csvExport_ turns the whole job list into the file's text; without it there is nothing to
    // write.
    if (!csvExport_)
        return QStringLiteral("This window cannot write CSV.");
    // Refused while loading, since the follower's list then lacks part of the history.
    if (follower_->loading())
        return QStringLiteral("The run history is still being read; try again in a moment.");
    const std::string text = csvExport_(follower_->jobs());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any older file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(text.data(), static_cast<qint64>(text.size()));
    // commit also fails if the write before it did.
    if (!file.commit())
        return file.errorString();
    return {};
}

void HistoryWindow::exportCsv()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Table as CSV"), QString(),
                                                QStringLiteral("CSV file (*.csv)"));
    if (path.isEmpty())
        return;
    if (!path.contains(QLatin1Char('.')))
        path += QStringLiteral(".csv");
    const QString error = saveCsv(path);
    if (!error.isEmpty())
        warn(QStringLiteral("Could not export the table"), path + QLatin1Char('\n') + error);
}

void HistoryWindow::warn(const QString& title, const QString& text)
{
    // Title and details go in one message, under the window's own title.
    QMessageBox::warning(this, QStringLiteral("Run history"), title + QLatin1Char('\n') + text);
}
