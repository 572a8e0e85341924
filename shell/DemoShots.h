#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

// Pictures of every page for the demo: each page in turn is switched to through
// its tool button (the hidden ad radar's too, clicked directly) and the window
// is saved to <folder>/demo-<page>.png; then the first page shows again.
class DemoShots : public QObject
{
    Q_OBJECT
public:
    struct Page
    {
        QString name;   // file name part: demo-<name>.png
        QString button; // object name of the page's tool button
    };
    // The main window's pages in their order.
    static QVector<Page> pages();

    static constexpr int kDefaultFirstDelayMs = 3000; // the first data of the pages
    static constexpr int kDefaultPageDelayMs = 1000;  // a page's own loading once shown

    // Child of window. Nothing happens before start().
    DemoShots(QWidget *window, const QString &folder, int firstDelayMs = kDefaultFirstDelayMs,
              int pageDelayMs = kDefaultPageDelayMs);

    void start();
    QStringList savedFiles() const { return m_saved; }

    // With BL_DEMO_SHOTS set to a folder, starts the shots of window (first delay
    // BL_DEMO_SHOTS_DELAY_MS when set) and reports each file and the end on
    // stderr ("demo shots: done" or "demo shots: failed"). Null otherwise.
    static DemoShots *startFromEnvironment(QWidget *window);

signals:
    // After the last page or the first failure; the error names the page and the cause.
    void finished(bool ok, const QString &error);

private:
    void showPage(int index);
    void savePage(int index);
    bool clickButton(const Page &page, QString *error);
    void fail(const QString &error);

    QPointer<QWidget> m_window;
    QString m_folder;
    int m_firstDelayMs;
    int m_pageDelayMs;
    QVector<Page> m_pages;
    QStringList m_saved;
};
