#pragma once

#include <QDate>
#include <QSortFilterProxyModel>

class HistoryTableModel;

// The rows whose program, user or outcome holds the filter text (any letter
// case) and whose start falls within the date range (local dates, both ends
// included; an invalid date leaves that end open).
class HistoryFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setText(const QString& text);
    void setDateRange(QDate from, QDate until);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString text_;
    QDate from_;
    QDate until_;
};
