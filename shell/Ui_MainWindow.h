/*
 * Declares the form as plain pointers that are null until setupUi has run. The widgets belong to
 * the window through Qt's parent chain, so the form deletes nothing, and its pointers dangle once
 * the window is destroyed.
 */
#pragma once

class QHBoxLayout;
class QLabel;
class QMainWindow;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The main window's form: title bar, tool bar of page buttons and the
// stacked widget that holds the pages.
class Ui_MainWindow
{
public:
    QWidget *centralWidget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QWidget *topWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *titleWidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *titleIcon = nullptr;
    QToolButton *title_listBtn = nullptr;
    QToolButton *title_minBtn = nullptr;
    QToolButton *title_maxBtn = nullptr;
    QToolButton *title_closeBtn = nullptr;
    QWidget *toolWidget = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QWidget *tool_srcdownWidget = nullptr;
    QToolButton *tool_srcdownBtn = nullptr;
    QWidget *tool_bigaiWidget = nullptr;
    QToolButton *tool_bigaiBtn = nullptr;
    QWidget *tool_advertiseWidget = nullptr;
    QToolButton *tool_advertiseBtn = nullptr;
    QWidget *tool_pcmonitorWidget = nullptr;
    QToolButton *tool_pcmonitorBtn = nullptr;
    QWidget *tool_sysWidget = nullptr;
    QWidget *tool_spaceWidget = nullptr;
    QStackedWidget *userWidget = nullptr;

    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);

private:
    // Steps of setupUi: both need topWidget, and each creates its bar without adding it to
    // topWidget's layout.
    void setupTitleBar();
    void setupToolBar();
};
