#pragma once

#include <QString>

namespace platform {

// Folder of the running executable, with a trailing '/'. Settings, logs and the
// crash reports live beside the executable; tests point it at a temporary folder.
QString executableDir();

// Overrides executableDir() for the whole process; an empty text restores the real one.
void setExecutableDirOverride(const QString &dir);

} // namespace platform
