#pragma once

#include <QString>

// One shared copy of each equal hardware text. A cafe's machines repeat a few
// processor, board and card names thousands of times, in three tables (the
// hardware list, the management cache and the client-data worker's); pooled,
// each table holds pointers to one copy. Texts nobody else holds any more are
// dropped as the pool grows. Thread-safe.
namespace textpool {

// text, or the equal text the pool holds (an empty text as it is).
QString shared(const QString &text);

} // namespace textpool
