/*
 * Steps through the pages by timers: showPage clicks a button and leaves the page time to load,
 * then savePage grabs the window and moves on to the next index. A failure goes through fail,
 * which arms no further timer and so ends the walk. The pictures saved up to then stay listed.
 */
#include "DemoShots.h"

#include <QAbstractButton>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>

QVector<DemoShots::Page> DemoShots::pages()
{
    // The first entry is the page both this class and BenchProbe return to at the end. The button
    // strings must match the object names in the window.
    return {
        {QStringLiteral("gamedownload"), QStringLiteral("tool_srcdownBtn")},
        {QStringLiteral("smartdata"), QStringLiteral("tool_bigaiBtn")},
        {QStringLiteral("adradar"), QStringLiteral("tool_advertiseBtn")},
        {QStringLiteral("pcmonitor"), QStringLiteral("tool_pcmonitorBtn")},
    };
}

DemoShots::DemoShots(QWidget *window, const QString &folder, int firstDelayMs, int pageDelayMs)
    : QObject(window)
    , m_window(window)
    , m_folder(folder)
    , m_firstDelayMs(firstDelayMs)
    , m_pageDelayMs(pageDelayMs)
    , m_pages(pages())
{
}

void DemoShots::start()
{
    m_saved.clear();
    // With this object as the timer's context, a pending step is dropped when the window takes its
    // child down with it.
    QTimer::singleShot(m_firstDelayMs, this, [this] { showPage(0); });
}

bool DemoShots::clickButton(const Page &page, QString *error)
{
    auto *button = m_window ? m_window->findChild<QAbstractButton *>(page.button) : nullptr;
    if (!button) {
        *error = QStringLiteral("page %1: no button %2").arg(page.name, page.button);
        return false;
    }
    // A hidden button's click still switches: the hidden ad radar page is reached this way.
    button->click();
    return true;
}

void DemoShots::showPage(int index)
{
    QString error;
    if (!clickButton(m_pages[index], &error))
        return fail(error);
    QTimer::singleShot(m_pageDelayMs, this, [this, index] { savePage(index); });
}

void DemoShots::savePage(int index)
{
    if (!m_window)
        return fail(QStringLiteral("the window is gone"));
    // The name depends on the page alone, as in demo-smartdata.png, so a second run into the same
    // folder overwrites the first one's pictures.
    const QString file = QDir(m_folder).filePath(QStringLiteral("demo-%1.png").arg(m_pages[index].name));
    if (!m_window->grab().save(file, "PNG"))
        return fail(QStringLiteral("page %1: cannot write %2").arg(m_pages[index].name, file));
    m_saved << file;
    if (index + 1 < m_pages.size())
        return showPage(index + 1);
    QString error;
    // No delay follows this click: finished is emitted as soon as it returns.
    if (!clickButton(m_pages.first(), &error))
        return fail(error);
    emit finished(true, QString());
}

void DemoShots::fail(const QString &error)
{
    emit finished(false, error);
}

DemoShots *DemoShots::startFromEnvironment(QWidget *window)
{
    const QString folder = qEnvironmentVariable("BL_DEMO_SHOTS");
    if (folder.isEmpty())
        return nullptr;
    bool ok = false;
    int firstDelayMs = qEnvironmentVariableIntValue("BL_DEMO_SHOTS_DELAY_MS", &ok);
    // A delay of 0 is accepted; a negative number or text that is no number gives the default.
    if (!ok || firstDelayMs < 0)
        firstDelayMs = kDefaultFirstDelayMs;
    auto *shots = new DemoShots(window, folder, firstDelayMs);
    connect(shots, &DemoShots::finished, shots, [shots](bool done, const QString &error) {
        // Files are listed on failure too, as those before the failing page were written.
        for (const QString &file : shots->savedFiles())
            std::fprintf(stderr, "demo shots: saved %s\n", qPrintable(file));
        if (done)
            std::fprintf(stderr, "demo shots: done\n");
        else
            std::fprintf(stderr, "demo shots: failed: %s\n", qPrintable(error));
        std::fflush(stderr);
    });
    shots->start();
    return shots;
}
