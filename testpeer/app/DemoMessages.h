#pragma once

#include "DemoCafe.h"

#include <QByteArray>
#include <QVector>

#include <cstdint>

// The demo cafe's answers to the program's message requests (the requests that
// are no SQL text), one function per area. Each sets handlers on the peers.
namespace demodata {

// The disks every demo server has: a game disk D: and a download disk E:.
struct DemoDisk
{
    std::uint32_t driver; // its lowest byte is the drive letter
    const char *name;
    std::uint32_t type; // 1 game disk, 4 download disk
    std::uint64_t sizeMiB;
    std::uint64_t freeMiB;
};
QVector<DemoDisk> demoDisks(int server);

// Command 14 on each diskless service (live connections) and command 16 on each
// management service (machines online): each server reports its share.
void serveLiveData(const DemoCafe &cafe);
// Command 16 on the console's diskless service: the images with their
// configurations and restore points (getallmirrorinfo_ack).
void serveImages(const DemoCafe &cafe);
// Command 7 on each management service: the live figures of its disks.
void serveDiskInfo(const DemoCafe &cafe);
// Command 19 on the console's management service: the day's highest count of
// machines online.
void serveMaxOnline(const DemoCafe &cafe);

// The serialized messages, for the handlers and the tests.
QByteArray imagesMessage(const DemoCafe &cafe);
QByteArray diskInfoMessage(int server);

} // namespace demodata
