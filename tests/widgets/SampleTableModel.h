#pragma once

#include "CellMarkup.h"
#include "ColumnRecord.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <numeric>

// A list-table model as the pages write theirs: columns from a column map,
// markup in the display role, outside text flagged with PlainTextRole.
class SampleTableModel : public QAbstractTableModel
{
public:
    SampleTableModel(const ColumnMap &columns, QVector<QStringList> rows)
        : m_columns(columns), m_rows(std::move(rows))
    {
    }

    // Cells whose text came from outside.
    void markPlain(int row, int column) { m_plain.insert(qMakePair(row, column)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid))
            return QVariant();
        if (role == Qt::DisplayRole)
            return m_rows.at(index.row()).value(index.column());
        if (role == Qt::TextAlignmentRole)
            return columns::alignment(m_columns, index.column());
        if (role == cellmarkup::PlainTextRole)
            return m_plain.contains(qMakePair(index.row(), index.column()));
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return columns::headerData(m_columns, section, orientation, role);
    }
    void sort(int column, Qt::SortOrder order) override
    {
        if (column < 0 || column >= columnCount())
            return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QVector<int> order_(m_rows.size());
        std::iota(order_.begin(), order_.end(), 0);
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            const QString &x = m_rows.at(a).value(column);
            const QString &y = m_rows.at(b).value(column);
            return order == Qt::AscendingOrder ? x < y : y < x;
        });
        QVector<QStringList> sorted;
        QVector<int> newRowOf(m_rows.size());
        for (int i = 0; i < order_.size(); ++i) {
            sorted.append(m_rows.at(order_.at(i)));
            newRowOf[order_.at(i)] = i;
        }
        QSet<QPair<int, int>> plain;
        for (const auto &cell : qAsConst(m_plain))
            plain.insert(qMakePair(newRowOf.at(cell.first), cell.second));
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex &index : from)
            to.append(this->index(newRowOf.at(index.row()), index.column()));
        changePersistentIndexList(from, to);
        m_rows = sorted;
        m_plain = plain;
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    QString cell(int row, int column) const { return m_rows.at(row).value(column); }

private:
    ColumnMap m_columns;
    QVector<QStringList> m_rows;
    QSet<QPair<int, int>> m_plain;
};
