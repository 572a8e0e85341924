#pragma once

#include "RankQuery.h"

#include "widgets/TableModelBase.h"

#include <QVector>

// A hardware ranking table: rank, name and a mark on the machine's own row,
// which is red; the row of a part that is not ranked says "暂未上榜".
// Names come from the web service and are shown as plain text. The rows stay
// in the service's order.
class RankListModel : public TableModelBase
{
    Q_OBJECT
public:
    enum Column { RankColumn, NameColumn, MarkColumn };

    RankListModel(const ColumnMap &columns, QObject *parent = nullptr);

    // Replaces the rows: a new ranking is a new data set (one reset), unless it
    // has as many rows (one change over the table).
    void setRanks(const QVector<RankEntry> &rows);
    QVector<RankEntry> ranks() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void refreshSelect();

protected:
    QVariant cellData(int row, int column, int role) const override;
    void permuteRows(const QVector<int> &order) override;

private:
    QVariant displayText(const RankEntry &row, int column) const;

    QVector<RankEntry> m_rows;
};
