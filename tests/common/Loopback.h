#pragma once

// Every test process works on a loopback block of its own, 127.a.b.0/24, so that
// test runs started together on one machine (two build folders, two helpers, CI
// beside a developer) never reach each other's peers nor take each other's ports.
// The block is picked at random on the first call and claimed by a listening
// socket on 127.a.b.0 for the life of the process; a block another process holds
// ("address in use") is passed over for the next. The fixed service ports (8000,
// 7000, ...) stay; only the addresses are the process's own. a is 32..249: the
// demo's 127.0.0.1-3, the benchmarks' fixed addresses and those the tests used
// before (127.1-16.x.y) lie outside.
//
// Within its block each test uses these hosts (h is loopback::address(h)):
//   tst_socketprimitives       1-8 one per test, 9 where nothing listens
//   tst_platformsocket         1
//   tst_blhttprequest          1
//   tst_testpeer               1-2 a cafe of two, 11-19 and 21-25 one per test
//   tst_peermessages           1
//   tst_networkimp             1-80 one per test row
//   tst_networkmgr             1-97 one console per test (row), its other servers
//                              next to it; 41 where nothing listens
//   tst_networkaccessmanager   1-41 one console per test row, 99 where nothing listens
//   tst_linkdefaults           1
//   tst_lnetwork               1, 2, ... one console per test row; 201-203 listed, never dialled;
//                              204 listed, never answers a connect
//   tst_lthobj                 1
//   tst_sqlstatements          1
//   tst_queries                1 console, 2 second server, 9 where nothing listens
//   tst_dynamicmanager, tst_dbservicemanager, tst_clientdata
//                              1 console, 2 second server
//   tst_clientinfostore        1
//   tst_consoleheartbeat       1
//   tst_loginstep              1 console, 9 where nothing listens, 77 and 200 settings only
//   tst_appprocess             1 (dialled by the program it starts as a child process)
//   tst_appexit                1
//   tst_adlogthread, tst_addesktop  1
//   tst_demodata               1-2 the started demo cafe, on free ports
//   tst_srcmgr, tst_showpage   1 console, 2 second server
//   tst_downloaddialogs, tst_hotgamecommands, the smart-data tests  1
//   tst_historyload, tst_rankload  2
// A new test takes host 1 up; tests of one program use different hosts where
// one test's connections could still reach the next test's peer.
// Addresses that are only text (tst_logindowndlg, the seeded tables of
// tst_demodata, tst_passwordvault, tst_ipline, the address checks of
// tst_socketprimitives and the settings tests) are never bound or dialled and
// keep their fixed values.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace loopback {

// The claim is held on 127.a.b.0 at this port, which no service uses.
constexpr std::uint16_t kClaimPort = 4999;

// "127.a.b", this process's block.
QString prefix();
// "127.a.b.host", host 1..254.
QString address(int host);
// The same as Latin-1 bytes, for the socket calls of C.
QByteArray latin1(int host);
// The same in inet_addr form (network byte order).
std::uint32_t value(int host);

} // namespace loopback
