#pragma once

// What the fuzz targets share: a check that stops the run with its reason, and
// the one exception a reader of network bytes may throw.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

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

using Reader = std::function<void(const QByteArray &input)>;

// The first byte picks the reader; the rest is its input, copied exactly, so
// that a read past the input's bytes is caught.
inline int dispatch(const std::vector<Reader> &readers, const uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Reader &reader = readers[data[0] % readers.size()];
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    runReader([&] { reader(input); });
    return 0;
}

} // namespace fuzzsupport
