#pragma once

// The game manager's four P2P download options (its tOption rows).
struct P2PSettings
{
    int p2ptasknum = 0;              // number of P2P download tasks
    int p2pfibermode = 0;            // 1 fibre, 0 ADSL
    int p2pdspeed = 0;               // bytes per second; 0 unlimited
    bool enablep2ptimespeed = false; // the hourly limits are in force
};
