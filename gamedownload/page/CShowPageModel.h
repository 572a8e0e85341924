#pragma once

#include "GameRow.h"

#include "widgets/RecordTableModel.h"

#include <QHash>

// The game-download page's table: one row per listed game, with the columns
// name, category, size in MB, network-wide popularity and state. It keeps its
// own copies of the rows, sorted by the column the operator chose (size,
// largest first, until then), and tells the page after every reload and
// re-sort (refreshSelect) so that the page can put its selection back.
class CShowPageModel : public RecordTableModel<GameRow, quint32>
{
    Q_OBJECT
public:
    enum Column { Name, Category, Size, Popularity, State, ColumnCount };

    explicit CShowPageModel(QObject *parent = nullptr);

    // The page's reload after a refresh: only what changed is announced.
    void setGames(QVector<GameRow> rows);
    // A new set of rows (the search changed): one model reset.
    void swapGames(QVector<GameRow> rows);
    // The same for rows of distinct games already in the order of column and
    // order (sortRows), built off the GUI thread.
    void setSortedGames(QVector<GameRow> rows, int column, Qt::SortOrder order);
    void swapSortedGames(QVector<GameRow> rows, int column, Qt::SortOrder order);

    // The model's order of rows by a column (-1: as they are), stable; touches
    // no model, so that any thread may sort.
    static bool lessByColumn(const GameRow &left, const GameRow &right, int column);
    static void sortRows(QVector<GameRow> &rows, int column, Qt::SortOrder order);

    // The cell's display text (markup only in the state column).
    QString displayText(const QModelIndex &index) const;
    // The row's game, null outside the table.
    const GameRow *gameAt(const QModelIndex &index) const;
    // The row of every game id.
    QHash<quint32, int> rowIndex() const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A click on a header section: nothing while the table is empty, so that the
    // next reload keeps the order in force.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // After every reload and re-sort.
    void refreshSelect();

protected:
    quint32 keyOf(const GameRow &row) const override { return row.gid; }
    // Qt::UserRole is the game id; names and categories are plain text.
    QVariant recordData(const GameRow &row, int column, int role) const override;
    bool recordLess(const GameRow &left, const GameRow &right, int column) const override;
};

// The page's column table: titles, alignments and widths.
const ColumnMap &g_gameColumns();
