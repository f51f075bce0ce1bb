#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "abi/host_boundary.h"
#include "host/peer_reply.h"

namespace Ostrel::Host {
class SimulatedHost;
}

namespace Ostrel::Host::Internal {

struct StreamState;

// The responses the host filled for a plugin's requests, tracked until the plugin releases
// them: each response's cleanup and each stream's release must come exactly once, and no read
// may follow the end of a stream or its release. Whatever breaks that is a fault of the host.
class ResponseLedger {
public:
    using Counts = ResponseCounts;

    explicit ResponseLedger(SimulatedHost& host);
    ~ResponseLedger();
    ResponseLedger(const ResponseLedger&) = delete;
    ResponseLedger& operator=(const ResponseLedger&) = delete;

    // Fills the response (which the plugin zeroed) from the reply; what names the request in
    // faults and stream reads.
    void Fill(HostResponse* out, const PeerReply& reply, uint32_t clientHandle,
              const std::string& what);
    [[nodiscard]] Counts GetCounts() const;
    // From now on drops a response's record once it is cleaned up; only its counts remain.
    void ForgetCleanedUp();
    // The requests whose response was never cleaned up or whose stream was never released.
    [[nodiscard]] std::vector<std::string> Outstanding() const;

private:
    friend struct LedgerCallbacks;
    struct Ticket;

    SimulatedHost& host_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Ticket>> tickets_;
    std::vector<std::unique_ptr<StreamState>> streams_;
    Counts counts_;
    bool forgetCleanedUp_ = false;
};

}  // namespace Ostrel::Host::Internal
