#include "TextPool.h"

#include <QSet>

#include <mutex>

namespace textpool {

namespace {

struct Pool
{
    std::mutex lock;
    QSet<QString> texts;
    int purgeAt = 1024;
};

Pool &pool()
{
    static Pool p;
    return p;
}

// Drops the texts only the pool holds; the next purge waits until it has doubled.
void purge(Pool &p)
{
    for (auto it = p.texts.begin(); it != p.texts.end();) {
        if (it->isDetached())
            it = p.texts.erase(it);
        else
            ++it;
    }
    p.purgeAt = qMax(1024, 2 * p.texts.size());
}

} // namespace

QString shared(const QString &text)
{
    if (text.isEmpty())
        return text;
    Pool &p = pool();
    std::lock_guard<std::mutex> lock(p.lock);
    const auto found = p.texts.constFind(text);
    if (found != p.texts.constEnd())
        return *found;
    if (p.texts.size() >= p.purgeAt)
        purge(p);
    p.texts.insert(text);
    return text;
}

} // namespace textpool
