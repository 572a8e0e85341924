#pragma once

#include "TableModelBase.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <utility>

// A list-table model over a vector of records, one record a row, each named by
// a key (a QString, an integer...) that stays the same across reloads.
// A model implements keyOf and recordData, and may replace recordLess.
// Record needs operator== and a default constructor; Key needs qHash and
// QVariant::fromValue (QString, int, qint64... do).
//
// setRecords brings in a new set and tells the views only what changed:
//   - rows whose key vanished: rowsRemoved, in ranges, from the bottom up;
//   - survivors that changed places: one layoutChanged (persistent indexes,
//     and so the views' selections, follow their rows);
//   - new keys: rowsInserted, in ranges, at their places;
//   - survivors whose record differs: dataChanged, in ranges of rows;
//   - an unchanged record: nothing.
// The rows keep the order of the new set, or the model's sort when the view
// sorted it. Only when no key survives is the model reset (see
// setInPlaceWhenAllNew); swapRecords always resets. A key that repeats in a new set keeps its first record.
template <class Record, class Key>
class RecordTableModel : public TableModelBase
{
public:
    explicit RecordTableModel(const ColumnMap &columns, QObject *parent = nullptr)
        : TableModelBase(columns, parent)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_records.size();
    }

    const QVector<Record> &records() const { return m_records; }
    const Record &record(int row) const { return m_records.at(row); }
    // The row of the key, -1 when the model does not hold it.
    int rowOf(const Key &key) const
    {
        for (int row = 0; row < m_records.size(); ++row) {
            if (keyOf(m_records.at(row)) == key)
                return row;
        }
        return -1;
    }

    void setRecords(QVector<Record> next) { applyPrepared(prepared(std::move(next))); }

    // The whole set replaced at once: one model reset.
    void swapRecords(QVector<Record> next) { resetTo(prepared(std::move(next))); }

    // As setRecords and swapRecords for a set built elsewhere (a worker) the way
    // the model prepares one: without repeated keys and ordered by column and
    // order (-1: as it came). Only when the model's sort differs by now is the
    // set sorted again here.
    void setSortedRecords(QVector<Record> next, int column, Qt::SortOrder order)
    {
        applyPrepared(preparedUnlessSorted(std::move(next), column, order));
    }
    void swapSortedRecords(QVector<Record> next, int column, Qt::SortOrder order)
    {
        resetTo(preparedUnlessSorted(std::move(next), column, order));
    }

    QVariant rowKey(int row) const override
    {
        return row >= 0 && row < m_records.size() ? QVariant::fromValue(keyOf(m_records.at(row)))
                                                  : QVariant();
    }

    QVector<int> rowsOfKeys(const QVariantList &keys) const override
    {
        QVector<int> out(keys.size(), -1);
        int valid = 0;
        for (const QVariant &key : keys)
            valid += key.userType() == qMetaTypeId<Key>() ? 1 : 0;
        if (valid == 0)
            return out;
        // A few keys (a view's current and top rows): a scan each costs less
        // than a table of every row.
        QHash<Key, int> rows;
        if (valid > kScannedKeys) {
            for (int row = m_records.size() - 1; row >= 0; --row)
                rows.insert(keyOf(m_records.at(row)), row);
        }
        for (int i = 0; i < keys.size(); ++i) {
            if (keys.at(i).userType() != qMetaTypeId<Key>())
                continue;
            const Key key = keys.at(i).value<Key>();
            out[i] = valid > kScannedKeys ? rows.value(key, -1) : rowOf(key);
        }
        return out;
    }

protected:
    // For a model whose page puts the selection back by key after every reload:
    // a new set of as many rows with none of the old keys replaces the rows in
    // place (one dataChanged over the whole table) instead of a reset.
    void setInPlaceWhenAllNew(bool on) { m_inPlaceWhenAllNew = on; }

    virtual Key keyOf(const Record &record) const = 0;
    // The record's value in the column for the role (see TableModelBase::cellData).
    virtual QVariant recordData(const Record &record, int column, int role) const = 0;
    // Whether the left record sorts before the right one by the column; by
    // RawValueRole unless replaced. Must be a strict weak ordering.
    virtual bool recordLess(const Record &left, const Record &right, int column) const
    {
        return rawLess(recordData(left, column, RawValueRole),
                       recordData(right, column, RawValueRole));
    }

    QVariant cellData(int row, int column, int role) const final
    {
        return recordData(m_records.at(row), column, role);
    }
    bool lessThan(int leftRow, int rightRow, int column) const final
    {
        return recordLess(m_records.at(leftRow), m_records.at(rightRow), column);
    }
    void permuteRows(const QVector<int> &order) final
    {
        QVector<Record> moved;
        moved.reserve(order.size());
        for (int row : order)
            moved.append(std::move(m_records[row]));
        m_records = std::move(moved);
    }

private:
    // Brings in a prepared set (see setRecords).
    void applyPrepared(QVector<Record> next)
    {
        if (m_records.isEmpty() && !next.isEmpty()) {
            // The first fill: every row is new, one insertion.
            beginInsertRows(QModelIndex(), 0, next.size() - 1);
            m_records = std::move(next);
            endInsertRows();
            return;
        }
        if (sameKeysInOrder(next)) {
            // The usual refresh: the same rows in the same places.
            updateChanged(next);
            return;
        }
        QHash<Key, int> nextRows;
        nextRows.reserve(next.size());
        for (int i = 0; i < next.size(); ++i)
            nextRows.insert(keyOf(next.at(i)), i);
        QSet<Key> kept;
        kept.reserve(m_records.size());
        for (const Record &record : qAsConst(m_records)) {
            if (nextRows.contains(keyOf(record)))
                kept.insert(keyOf(record));
        }
        if (kept.isEmpty() && !m_records.isEmpty() && !next.isEmpty()) {
            if (m_inPlaceWhenAllNew && next.size() == m_records.size())
                updateChanged(next); // every row differs: one range over the table
            else
                resetTo(std::move(next));
            return;
        }
        removeVanished(nextRows);
        moveSurvivors(nextRows);
        insertNew(next, kept);
        updateChanged(next);
    }

    QVector<Record> preparedUnlessSorted(QVector<Record> next, int column, Qt::SortOrder order) const
    {
        const bool sameSort = column == sortColumn() && (column < 0 || order == sortOrder());
        if (sameSort)
            return next;
        return prepared(std::move(next));
    }

    // Without repeated keys, in the model's sort order.
    QVector<Record> prepared(QVector<Record> next) const
    {
        QSet<Key> seen;
        seen.reserve(next.size());
        QVector<Record> unique;
        unique.reserve(next.size());
        for (Record &record : next) {
            const Key key = keyOf(record);
            if (!seen.contains(key)) {
                seen.insert(key);
                unique.append(std::move(record));
            }
        }
        const int column = sortColumn();
        if (column >= 0) {
            const bool ascending = sortOrder() == Qt::AscendingOrder;
            std::stable_sort(unique.begin(), unique.end(), [&](const Record &a, const Record &b) {
                return ascending ? recordLess(a, b, column) : recordLess(b, a, column);
            });
        }
        return unique;
    }

    bool sameKeysInOrder(const QVector<Record> &next) const
    {
        if (next.size() != m_records.size())
            return false;
        for (int row = 0; row < next.size(); ++row) {
            if (!(keyOf(next.at(row)) == keyOf(m_records.at(row))))
                return false;
        }
        return true;
    }

    void resetTo(QVector<Record> next)
    {
        beginResetModel();
        m_records = std::move(next);
        endResetModel();
    }

    void removeVanished(const QHash<Key, int> &nextRows)
    {
        for (int last = m_records.size() - 1; last >= 0;) {
            if (nextRows.contains(keyOf(m_records.at(last)))) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !nextRows.contains(keyOf(m_records.at(first - 1))))
                --first;
            beginRemoveRows(QModelIndex(), first, last);
            m_records.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }
    }

    // Every row left is a survivor: put them in the new set's order.
    void moveSurvivors(const QHash<Key, int> &nextRows)
    {
        QVector<int> target(m_records.size());
        for (int row = 0; row < m_records.size(); ++row)
            target[row] = nextRows.value(keyOf(m_records.at(row)));
        QVector<int> order(m_records.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return target.at(a) < target.at(b); });
        reorderRows(order);
    }

    // The survivors are in order: what the new set has between them is new.
    void insertNew(const QVector<Record> &next, const QSet<Key> &kept)
    {
        int row = 0;
        for (int i = 0; i < next.size();) {
            if (kept.contains(keyOf(next.at(i)))) {
                ++row;
                ++i;
                continue;
            }
            const int first = i;
            while (i < next.size() && !kept.contains(keyOf(next.at(i))))
                ++i;
            beginInsertRows(QModelIndex(), row, row + i - first - 1);
            m_records.insert(row, i - first, Record());
            std::copy(next.begin() + first, next.begin() + i, m_records.begin() + row);
            endInsertRows();
            row += i - first;
        }
    }

    // Rows now match the new set one to one.
    void updateChanged(const QVector<Record> &next)
    {
        const int lastColumn = columnCount() - 1;
        for (int row = 0; row < next.size();) {
            if (m_records.at(row) == next.at(row)) {
                ++row;
                continue;
            }
            const int first = row;
            for (; row < next.size() && !(m_records.at(row) == next.at(row)); ++row)
                m_records[row] = next.at(row);
            emit dataChanged(index(first, 0), index(row - 1, lastColumn));
        }
    }

    static constexpr int kScannedKeys = 8;

    QVector<Record> m_records;
    bool m_inPlaceWhenAllNew = false;
};
