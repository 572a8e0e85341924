#pragma once

// What the fuzz targets share: a check that stops the run with its reason, and
// the one exception a reader of network bytes may throw.

#include <QString>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace fuzzsupport {

inline void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// A text read with a destination of `limit` units holds fewer than that.
inline void checkText(const QString &text, std::size_t limit, const char *what)
{
    check(std::size_t(text.size()) < limit, what);
}

// Runs a reader; a reply that breaks the reading rules may end it with
// std::out_of_range, nothing else may escape.
template <typename F>
bool runReader(F &&reader)
{
    try {
        reader();
        return true;
    } catch (const std::out_of_range &) {
        return false;
    }
}

} // namespace fuzzsupport
