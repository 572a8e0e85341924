#pragma once

#include "connection/ConfigKeys.h"

#include <QString>

// The hosts of the maker's web services, from the settings web_server
// (statistics) and rank_server (rank query): a host name or an IPv4 address,
// either with ":port". Anything else would change what the URL points to, so
// no request is sent for it.
namespace webhost {

bool isValid(const QString &value);

// "http://" + the setting's value + path; empty when the value is not valid,
// which is logged once per setting and value.
QString url(ConfigKey key, const QString &path);

} // namespace webhost
