/*
 * Gives the IPv4 addresses of the network interfaces, or the answer of a provider set in their
 * place, which a mutex guards.
 */
#include "LocalAddresses.h"

#include <ifaddrs.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {
namespace {

std::mutex g_mutex;
std::function<std::vector<std::uint32_t>()> g_provider;

std::vector<std::uint32_t> readInterfaces()
{
    std::vector<std::uint32_t> result;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs *it = list; it; it = it->ifa_next) {
        // An interface may have no address at all, hence the null test. s_addr is already in
        // network order and needs no conversion.
        if (it->ifa_addr && it->ifa_addr->sa_family == AF_INET)
            result.push_back(reinterpret_cast<const sockaddr_in *>(it->ifa_addr)->sin_addr.s_addr);
    }
    ::freeifaddrs(list);
    return result;
}

} // namespace

std::vector<std::uint32_t> localIPv4Addresses()
{
    std::function<std::vector<std::uint32_t>()> provider;
    {
        // Only the copy is made under the lock; the provider runs outside it and may itself
        // replace the provider.
        std::lock_guard<std::mutex> lock(g_mutex);
        provider = g_provider;
    }
    return provider ? provider() : readInterfaces();
}

void setLocalAddressProviderForTest(std::function<std::vector<std::uint32_t>()> provider)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_provider = std::move(provider);
}

} // namespace platform
