#pragma once

#include <QString>

// The start every cafe benchmark shares, once its peers are seeded.
namespace benchlinks {

// Starts the pooled links, waits (bounded) until they are ready and loads the
// socket table's server list. With loginCaches it also loads what the login step
// loads after an accepted login (the database services and the client table).
// On failure, error names the step that failed.
bool start(QString *error, bool loginCaches);

} // namespace benchlinks
