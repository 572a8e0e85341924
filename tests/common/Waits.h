#pragma once

// How long a test waits for something that should happen at once (a request to
// arrive, a connection to close, a worker's pass). A wait ends as soon as its
// condition holds, so its limit only counts when something is broken: it allows
// for a loaded machine (CI gives a run two cores, the sanitizers slow it down
// further). A test function fails at its first missed wait; the ctest limits
// (bl_add_qtest TIMEOUT) leave room for one such wait beside the test's own run.
constexpr int kLoadedWaitMs = 20000;

