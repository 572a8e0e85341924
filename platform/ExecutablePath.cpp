/*
 * Finds the program's folder through the /proc/self/exe link unless an override is set. The mutex
 * guards the override, so it may be changed while other threads ask for the folder.
 */
#include "ExecutablePath.h"

#include <QFileInfo>

#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
QString g_override;
} // namespace

QString executableDir()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    QString dir = QFileInfo(exe.symLinkTarget()).absolutePath();
    // A program in /opt/app gives /opt/app/, while the root folder already ends in a slash and
    // must not get a second one.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void setExecutableDirOverride(const QString &dir)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = dir;
    // An empty text must stay empty, since a slash added to it would count as an override to the
    // root folder.
    if (!g_override.isEmpty() && !g_override.endsWith(QLatin1Char('/')))
        g_override += QLatin1Char('/');
}

} // namespace platform
