#pragma once

#include "ColumnRecord.h"

#include <QAbstractTableModel>
#include <QVariantList>
#include <QVector>

// The base of the pages' list-table models. The column count, header texts and
// alignments come from the model's ColumnMap (its columns named by an enum of
// the model); the cells from cellData. sort() orders the rows stably by
// RawValueRole (or the model's lessThan), keeps persistent indexes, so that a
// view's selection follows its rows, and is remembered for later reloads.
// Most models derive from RecordTableModel, which keeps the rows and reloads
// them with precise change signals; a model with its own storage derives from
// this class and implements rowCount, cellData and permuteRows.
class TableModelBase : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The value a column sorts by: a number, a QString, a QDateTime...
    // The display text may carry cell markup; this never does.
    static constexpr int RawValueRole = Qt::UserRole + 0x4C1;

    explicit TableModelBase(const ColumnMap &columns, QObject *parent = nullptr);

    const ColumnMap &columnMap() const { return m_columns; }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The tables are not edited: true for a valid index, nothing stored.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Sorts stably; a column out of range (-1) leaves the order as it is and
    // forgets the sort, so that later reloads keep the order they bring.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The key that names a row across reloads (see TableViewState); an
    // invalid QVariant when the model has no keys.
    virtual QVariant rowKey(int row) const;
    // The row of each key, -1 for a key the model does not hold.
    virtual QVector<int> rowsOfKeys(const QVariantList &keys) const;

    // The order of RawValueRole values: nothing first, then numbers, texts
    // (by code point), date-times, dates, times, anything else by its text.
    // A strict weak ordering; NaN sorts before every other number.
    static bool rawLess(const QVariant &left, const QVariant &right);

protected:
    // The cell's value for the role; the base answers Qt::TextAlignmentRole
    // from the column map when this answers nothing. Row and column are valid.
    virtual QVariant cellData(int row, int column, int role) const = 0;
    // Whether the left row sorts before the right one by the column.
    virtual bool lessThan(int leftRow, int rightRow, int column) const;
    // Puts the storage in the new order: new row i holds old row order[i].
    // Called between the layout signals; only the storage changes here.
    virtual void permuteRows(const QVector<int> &order) = 0;

    // Moves the rows into the new order (new row i = old row order[i]) inside
    // layoutAboutToBeChanged / layoutChanged and moves the persistent indexes
    // with them. Emits nothing when the order is the identity.
    void reorderRows(const QVector<int> &order,
                     QAbstractItemModel::LayoutChangeHint hint
                     = QAbstractItemModel::NoLayoutChangeHint);

private:
    ColumnMap m_columns;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
