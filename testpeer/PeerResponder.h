#pragma once

#include "Faults.h"
#include "IpMgrRow.h"
#include "PeerConfig.h"
#include "Reply.h"
#include "Request.h"

#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace testpeer {

class PeerDatabase;

using Handler = std::function<Reply(const Request &)>;

// What a peer answers: handlers first, then SQL against the service's database,
// then the keepalive echo; and which faults a request meets. Thread-safe.
class PeerResponder
{
public:
    explicit PeerResponder(const PeerConfig &config);
    ~PeerResponder();

    // Empty when every database opened.
    QString databaseError() const;
    PeerDatabase &database(Service service) const;
    bool seedIpMgr(const QVector<IpMgrRow> &rows, QString *error);

    // No port: the handler serves every port that has none of its own.
    void setHandler(const std::optional<PortId> &port, std::uint32_t command, Handler handler);
    void clearHandlers();
    // No port: the whole peer's faults.
    void setFaults(const std::optional<PortId> &port, const Faults &faults);
    void clearFaults();

    // The faults that apply to this request (counting it); false when none.
    bool takeFaults(const Request &request, Faults *faults);
    Reply answer(const Request &request);

private:
    Handler findHandler(const Request &request) const;

    std::array<std::unique_ptr<PeerDatabase>, 4> m_databases;
    mutable std::mutex m_mutex;
    std::map<std::pair<int, std::uint32_t>, Handler> m_portHandlers;
    std::map<std::uint32_t, Handler> m_anyHandlers;
    std::optional<Faults> m_peerFaults;
    std::array<std::optional<Faults>, PortCount> m_portFaults;
};

} // namespace testpeer
