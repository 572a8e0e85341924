/*
 * Builds the hub once, on first use, even under concurrent calls.
 */
#include "LSignals.h"

LSignals *LSignals::instance()
{
    static LSignals hub;
    return &hub;
}
