#pragma once

#include "ConsoleHeartbeat.h"
#include "MainWindowServices.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QToolButton;

namespace Ui {
class MainWindow;
}

// The program's one top-level window after the login: frameless, 1100 × 700,
// titled "柏岭助手", with its own title bar, a tool bar of page buttons and the
// four pages in one stacked widget. It keeps the console heartbeat, starts the
// client-data worker through its services and asks before the program exits.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kWidth = 1100;
    static constexpr int kHeight = 700;

    explicit MainWindow(QWidget *parent = nullptr, MainWindowServices services = MainWindowServices());
    ~MainWindow() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void onTitle_closeBtnClicked();
    void onTitle_minBtnClicked();
    void onTitle_maxBtnClicked();
    void onTitle_listBtnClicked();
    void onTool_srcdownBtnClicked();
    void onTool_bigaiBtnClicked();
    void onTool_advertiseBtnClicked();
    void onTool_pcmonitorBtnClicked();
    void onAboutActionTriggered(bool checked);
    void onLogoutActionTriggered(bool checked);

private:
    void centreOnScreen();
    void buildMenu();
    void showPage(int index);
    bool filterHover(QObject *watched, QEvent *event);
    void filterTitleDrag(QEvent *event);
    bool filterBorder(QEvent *event);

    MainWindowServices m_services;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<Ui::MainWindow> m_form;
    QString m_savedStyleSheet; // the style sheet that the last hover replaced
    QPoint m_pressPos;         // cursor at the last press on titleIcon, then at each move step
    MainPages m_pages;
    ConsoleHeartbeat m_heartbeat;
};
