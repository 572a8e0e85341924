#pragma once

#include <QStringList>

namespace platform {

// Whether the cafe's update server runs on this machine: its service unit
// vserver64 is installed, that is vserver64.service is a non-empty file (links
// followed) in one of the systemd unit folders. A masked unit (a link to
// /dev/null) or an empty file does not count.
bool isUpdateServerInstalled();

// The folders looked in: /etc/systemd/system, /lib/systemd/system,
// /usr/lib/systemd/system and /run/systemd/system, or the test's folders.
QStringList updateServerUnitFolders();

// Tests point the look-up at their own folders; an empty list restores the real ones.
void setUpdateServerUnitFoldersForTest(const QStringList &folders);

} // namespace platform
