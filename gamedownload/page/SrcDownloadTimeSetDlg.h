#pragma once

#include "gamedownload/data/SpeedLimitRecord.h"
#include "gamedownload/data/SrcDataAccess.h"

#include "widgets/LTBox.h"

#include <memory>

class QAction;
class QMenu;
class Ui_SrcDownloadTimeSetSection;

// The game manager's hourly limits: for each hour whether updates may run and
// the download speed limit. The operator selects hours and sets them from the
// table's context menu; 确定 writes all 24 hours, and a write that fails is
// reported with the box left open. Hours that cannot be read are not shown and
// cannot be saved, so that defaults never overwrite the stored hours.
class SrcDownloadTimeSetDlg : public LTBox
{
    Q_OBJECT
public:
    static constexpr int kDefaultSpeed = 10485760;
    static constexpr int kNarrowestColumn = 50;

    explicit SrcDownloadTimeSetDlg(QWidget *parent);
    ~SrcDownloadTimeSetDlg() override;

    const SpeedLimitDay &hours() const { return m_hours; }
    bool loaded() const { return m_loaded; }
    QMenu *contextMenu() const { return m_menu; }
    QMenu *speedMenu() const { return m_speedMenu; }
    QMenu *updateMenu() const { return m_updateMenu; }

    // The limit column's text of a speed.
    static QString speedText(int bytesPerSecond);
    // "03：00-03：59".
    static QString periodText(int hour);
    // The message of a save that did not store every hour, naming the cause.
    static QString saveFailureText(const SrcDataAccess::SpeedLimitFailures &failures);

public slots:
    void _onTable_customContextMenuRequested(const QPoint &pos);
    void _onMenuSpeedClicke(QAction *action);
    void _onMenuBoolClicke(QAction *action);
    void onYesBtnClicked() override;

private:
    void loadRows();
    QVector<int> affectedRows() const;

    std::unique_ptr<Ui_SrcDownloadTimeSetSection> m_form;
    QWidget *m_formWidget = nullptr;
    QMenu *m_menu = nullptr;
    QMenu *m_speedMenu = nullptr;
    QMenu *m_updateMenu = nullptr;
    SpeedLimitDay m_hours;
    bool m_loaded = false;
};
