/*
 * Searches a fixed list of folders for one unit file; the list is handed over as a copy made under
 * a lock, so that a test may replace it while another thread searches.
 */
#include "UpdateServerCheck.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
QStringList g_testFolders;

const char kUnitFile[] = "vserver64.service";

} // namespace

QStringList updateServerUnitFolders()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_testFolders.isEmpty())
            return g_testFolders;
    }
    return {QStringLiteral("/etc/systemd/system"), QStringLiteral("/lib/systemd/system"),
            QStringLiteral("/usr/lib/systemd/system"), QStringLiteral("/run/systemd/system")};
}

void setUpdateServerUnitFoldersForTest(const QStringList &folders)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_testFolders = folders;
}

bool isUpdateServerInstalled()
{
    const QStringList folders = updateServerUnitFolders();
    for (const QString &folder : folders) {
        const QFileInfo unit(QDir(folder).filePath(QLatin1String(kUnitFile)));
        // One hit ends the search, so the folder order affects the cost, not the answer; a folder
        // that does not exist fails isFile().
        if (unit.isFile() && unit.size() > 0)
            return true;
    }
    return false;
}

} // namespace platform
