#pragma once

#include "RankQuery.h"

#include "dataaccess/HardwareRecord.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class RankListModel;
class VnAbstractTableView;

// The base of the CPU and graphics-card ranking views: a level picture, a
// title and a back button beside a ranking table of at most 16 rows.
class HardwareRankBase : public QWidget
{
    Q_OBJECT
public:
    HardwareRankBase(rankquery::Part part, QWidget *parent = nullptr);

    // Shows this part's ranking, read from a reply of the web rank service; a
    // reply without the part's list leaves table and picture as they are.
    void applyRanking(const rankquery::Ranking &ranking);
    // Empties the table and shows no level until a reply gives one.
    virtual void clearRanks();
    // The query text for the machine's part (kept with the machine); empty
    // when the part's name gives none.
    virtual QString queryName(std::shared_ptr<const HardwareRecord> machine) = 0;

    RankListModel *model() const { return m_model; }
    bool isRanked() const { return m_ranked; }
    int ownRank() const { return m_ownRank; }
    QString levelPicture() const { return m_levelPicture; }

signals:
    // The back button was clicked.
    void backToMachineList();

protected:
    // Called by the derived view once its form is built.
    void setUpView(RankListModel *model, VnAbstractTableView *table, QLabel *level, QWidget *evaluate,
                   QPushButton *back);
    void showLevel();

    void resizeEvent(QResizeEvent *event) override;
    // The columns' widths for the view's width and the rows shown.
    void fitColumns();
    // The back button's pointer: the arrow while pressed, the hand otherwise.
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::shared_ptr<const HardwareRecord> machine;

private:
    rankquery::Part m_part;
    RankListModel *m_model = nullptr;
    VnAbstractTableView *m_table = nullptr;
    QLabel *m_level = nullptr;
    QWidget *m_evaluate = nullptr;
    QPushButton *m_back = nullptr;
    bool m_ranked = false;
    int m_ownRank = 0;
    QVector<RankEntry> m_rows;
    QString m_levelPicture = QStringLiteral(":/AI/images/AI/null.png");
};
