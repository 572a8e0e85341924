#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// IPv4 addresses of this machine's network interfaces, first octet in the
// lowest byte. Empty when the interface list cannot be read.
std::vector<std::uint32_t> localIPv4Addresses();

// Replaces the interface list for the whole process; an empty function restores the real one.
void setLocalAddressProviderForTest(std::function<std::vector<std::uint32_t>()> provider);

} // namespace platform
