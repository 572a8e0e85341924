#pragma once

#include "DemoCafe.h"

#include <QByteArray>

// The demo cafe's answers to the program's message requests (the requests that
// are no SQL text), one function per area. Each sets handlers on the peers.
namespace demodata {

// Command 14 on each diskless service (live connections) and command 16 on each
// management service (machines online): each server reports its share.
void serveLiveData(const DemoCafe &cafe);
// Command 16 on the console's diskless service: the images with their
// configurations and restore points (getallmirrorinfo_ack).
void serveImages(const DemoCafe &cafe);
// Command 19 on the console's management service: the day's highest count of
// machines online.
void serveMaxOnline(const DemoCafe &cafe);

// The serialized image list, for the handler and the tests.
QByteArray imagesMessage(const DemoCafe &cafe);

} // namespace demodata
