#pragma once

#include "HotGameRanking.h"

#include "widgets/TableModelBase.h"

#include <QMap>
#include <QVector>

// The hot-game table: always ten rows, the listed games by popularity with
// their rank, name, category and count; rows past the last game stay empty.
class GameHotAnalyseModel : public TableModelBase
{
    Q_OBJECT
public:
    enum Column { Rank, Name, Category, Popularity, ColumnCount };

    static const ColumnMap &columnMap();

    explicit GameHotAnalyseModel(QObject *parent = nullptr);

    // The listed games, in the holder's order (ascending ids), with the
    // category names; shows the top ten. Rows whose game changed are announced.
    void setGames(const QVector<HotGame> &games, const CategoryNames &categories);
    // The same with the games listed and ranked elsewhere (HotGameBuilder);
    // ranked anew only when the order changed meanwhile.
    void setRanked(const RankedGames &ranked);

    int gameCount() const { return m_shown.size(); }
    quint32 gameId(int row) const;
    // Game id to its row among the shown games.
    QMap<quint32, int> rowIndex() const { return m_rowIndex; }
    Qt::SortOrder sortOrder() const { return m_order; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The ranking is by popularity whatever the column; the order flips it.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void refreshSelect();

protected:
    QVariant cellData(int row, int column, int role) const override;
    void permuteRows(const QVector<int> &order) override;

private:
    void showRanked(QVector<HotGame> shown);

    QVector<HotGame> m_games; // every listed game of the last refill
    CategoryNames m_categories;
    QVector<HotGame> m_shown; // the ranked top ten
    QMap<quint32, int> m_rowIndex;
    Qt::SortOrder m_order = Qt::DescendingOrder;
};
