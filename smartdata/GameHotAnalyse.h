#pragma once

#include "HotGameRanking.h"

#include <QItemSelection>
#include <QVector>
#include <QWidget>

#include <functional>

class GameHotAnalyseModel;

namespace Ui {
class GameHotAnalyse;
}

// The hot-game tab: the cafe's ten most played games under the title
// "本网吧热门游戏排行榜". It reads nothing from the network: it copies what the
// resource-centre data holder keeps, whenever the holder reports a refresh.
class GameHotAnalyse : public QWidget
{
    Q_OBJECT
public:
    // What the tab reads: the holder's games and category names, copied.
    struct Snapshot
    {
        QVector<HotGame> games; // in ascending order of id
        CategoryNames categories;
    };
    using Source = std::function<Snapshot()>;

    explicit GameHotAnalyse(QWidget *parent = nullptr);
    ~GameHotAnalyse() override;

    // Where onUpdateSection reads from; set when the page is attached to the
    // holder. Without a source a refresh does nothing.
    void setSource(Source source);
    // Shows the listed games of a snapshot; the table, or the hint picture
    // when no game is listed.
    void reload(const Snapshot &snapshot);

    GameHotAnalyseModel *model() const { return m_model; }
    QVector<quint32> selectedIds() const { return m_selectedIds; }

public slots:
    void onUpdateSection();
    void slotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void modelRefreshSelect();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Ui::GameHotAnalyse *ui;
    GameHotAnalyseModel *m_model;
    Source m_source;
    QVector<quint32> m_selectedIds;
};
