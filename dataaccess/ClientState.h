#pragma once

#include "ClientRecord.h"

#include <QtGlobal>

// The state of a client machine: online, offline, or offline for 48 hours or more.
enum ClientState {
    ClientOnline = 0,
    ClientOffline = 1,
    ClientOffline48h = 2,
};

constexpr qint64 kOffline48hSeconds = 172800;

// 0 when the diskless service knows the machine and has live statistics for its
// address, or the management service lists it online; otherwise 1 or 2 by the
// whole seconds since offlinetime, taken as a signed 32-bit number. Takes the
// caches' locks one at a time.
int GetClientState(const ClientRecord &client);

// Seconds since 1970 (UTC) as GetClientState sees them; null restores the clock.
using SecondsClock = qint64 (*)();
void SetClientStateClock(SecondsClock clock);
