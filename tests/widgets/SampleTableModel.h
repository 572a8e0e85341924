#pragma once

#include "widgets/CellMarkup.h"
#include "widgets/RecordTableModel.h"

#include <QSet>
#include <QStringList>

// One row of the sample model: its key, its cells' display texts and the
// columns whose text came from outside.
struct SampleRow
{
    QString key;
    QStringList cells;
    QSet<int> plainColumns;

    bool operator==(const SampleRow &other) const
    {
        return key == other.key && cells == other.cells && plainColumns == other.plainColumns;
    }
};

// A list-table model as the pages write theirs: columns from a column map,
// markup in the display role, outside text flagged with PlainTextRole, and a
// cell's number (or else its text) as the value it sorts by.
class SampleTableModel : public RecordTableModel<SampleRow, QString>
{
public:
    SampleTableModel(const ColumnMap &columns, const QVector<SampleRow> &rows)
        : RecordTableModel(columns)
    {
        setRecords(rows);
    }
    // Rows keyed by their first place ("0", "1", ...).
    SampleTableModel(const ColumnMap &columns, const QVector<QStringList> &rows)
        : SampleTableModel(columns, keyedByPlace(rows))
    {
    }

    // Cells whose text came from outside.
    void markPlain(int row, int column)
    {
        QVector<SampleRow> rows = records();
        rows[row].plainColumns.insert(column);
        setRecords(rows);
    }

    QString cell(int row, int column) const { return record(row).cells.value(column); }

protected:
    QString keyOf(const SampleRow &row) const override { return row.key; }

    QVariant recordData(const SampleRow &row, int column, int role) const override
    {
        const QString text = row.cells.value(column);
        if (role == Qt::DisplayRole)
            return text;
        if (role == cellmarkup::PlainTextRole)
            return row.plainColumns.contains(column);
        if (role == RawValueRole) {
            bool isNumber = false;
            const int number = text.toInt(&isNumber);
            return isNumber ? QVariant(number) : QVariant(text);
        }
        return QVariant();
    }

private:
    static QVector<SampleRow> keyedByPlace(const QVector<QStringList> &rows)
    {
        QVector<SampleRow> keyed;
        for (int i = 0; i < rows.size(); ++i)
            keyed.append({QString::number(i), rows.at(i), {}});
        return keyed;
    }
};
