#pragma once

#include "RankQuery.h"

#include "widgets/ColumnRecord.h"

#include <QAbstractTableModel>
#include <QVector>

// A hardware ranking table: rank, name and a mark on the machine's own row,
// which is red; the row of a part that is not ranked says "暂未上榜".
// Names come from the web service and are shown as plain text.
class RankListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { RankColumn, NameColumn, MarkColumn };

    RankListModel(const ColumnMap &columns, QObject *parent = nullptr);

    // Replaces the rows: a new ranking is a new data set.
    void setRanks(const QVector<RankEntry> &rows);
    QVector<RankEntry> ranks() const { return m_rows; }
    const ColumnMap &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void refreshSelect();

private:
    QVariant displayText(const RankEntry &row, int column) const;

    const ColumnMap &m_columns;
    QVector<RankEntry> m_rows;
};
