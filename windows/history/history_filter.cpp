/*
 * Hides history rows by date range and by text: a row must first start on a local day inside the
 * range, then hold the text in its program path, its user or the outcome the table shows. Each
 * setter re-runs the filter only when its value really changes, which spares a pass over every
 * row.
 */
#include "history_filter.h"

#include <QDateTime>

#include "history_reader.h"
#include "history_table_model.h"

namespace {

bool holds(const std::string& text, const QString& part)
{
    // The job's fields are UTF-8 bytes, decoded first so the case-insensitive match also covers
    // non-ASCII letters.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).contains(part, Qt::CaseInsensitive);
}

} // namespace

void HistoryFilter::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    invalidateRowsFilter();
}

void HistoryFilter::setDateRange(QDate from, QDate until)
{
    if (from == from_ && until == until_)
        return;
    from_ = from;
    until_ = until;
    invalidateRowsFilter();
}

bool HistoryFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const auto* model = qobject_cast<const HistoryTableModel*>(sourceModel());
    const JobSummary* job = model ? model->jobAt(sourceRow) : nullptr;
    // A row the source model cannot map to a job is hidden.
    if (!job)
        return false;
    if (from_.isValid() || until_.isValid()) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(job->startMs).date();
        if ((from_.isValid() && day < from_) || (until_.isValid() && day > until_))
            return false;
    }
    if (text_.isEmpty())
        return true;
    if ((job->start->programPath && holds(*job->start->programPath, text_)) || holds(job->start->user, text_))
        return true;
    // The outcome as the table shows it, "running" included.
    return model->index(sourceRow, HistoryTableModel::OutcomeColumn).data().toString().contains(text_, Qt::CaseInsensitive);
}
