/*
 * Proxy filter over the history table: a row passes when its job's local start day lies within the
 * optional date range and, if text is set, the program, user or outcome contains that text,
 * ignoring case. Each setter re-filters only when its value actually changed.
 */
#include "history_filter.h"

#include "history_table_model.h"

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
    const JobView* job = model ? model->jobAt(sourceRow) : nullptr;
    if (!job)
        return false;
    const QDate day = job->start.toLocalTime().date();
    // An invalid date leaves that side of the range open.
    if ((from_.isValid() && day < from_) || (until_.isValid() && day > until_))
        return false;
    if (text_.isEmpty())
        return true;
    return job->program.contains(text_, Qt::CaseInsensitive) || job->user.contains(text_, Qt::CaseInsensitive)
        || job->outcome.contains(text_, Qt::CaseInsensitive);
}
