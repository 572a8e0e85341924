#pragma once

#include <QString>

#include <stdexcept>

// The two errors of the packet reader, and a way to catch them in a test.
namespace outofrange {

inline const QString kOverrun = QStringLiteral("packageex out of range");
inline const QString kTooLong = QStringLiteral("package out of range");

// Runs f; gives the text of the std::out_of_range it threw, or an empty text.
template <typename F>
QString textOf(F f)
{
    try {
        f();
    } catch (const std::out_of_range &e) {
        return QString::fromLatin1(e.what());
    }
    return QString();
}

} // namespace outofrange
