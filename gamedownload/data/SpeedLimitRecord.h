#pragma once

#include <array>

// One hour of the game manager's hourly limits (a tSpeedLimit row).
struct SpeedLimitRecord
{
    bool enableupdate = false; // updating is allowed in this hour
    int speed = 0;             // bytes per second; 0 unlimited
};

// The 24 hours of a day, indexed by hour.
using SpeedLimitDay = std::array<SpeedLimitRecord, 24>;
