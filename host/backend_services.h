#pragma once

// The login plugin's back-end endpoints and the simulated back-end services behind them.
//
// Service proxy: POST "/kiv-login/v1/service-proxy-uuid-requests" with the positional
// arguments (service, method, client handle, JSON text of the call's arguments) answers a
// deterministic uuid ("00000000-0000-4000-8000-000000000001", then ...02, per host) and hands the
// call to the service registered under "service.method". Its reply travels back as the event
// "OnServiceProxyUuidEvent" with the payload {uuid, serviceName, methodName, payload, status,
// error}, at the time the reply's timing says. A call to a service nobody registered fails the
// POST with status 404.
//
// Session invoke: POST "/kiv-login/v1/session/invoke" with (destination, method, list of
// parameters). Telemetry: POST "/telemetry/v1/events/" + name with one structure of properties.
// Both are recorded and answered with an empty success, or with the error set for them.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "binding/value/binding_property.h"
#include "host/peer_reply.h"
#include "host/virtual_clock.h"

namespace Ostrel::Host {

class SimulatedHost;

inline constexpr const char kServiceProxyUrl[] = "/kiv-login/v1/service-proxy-uuid-requests";
inline constexpr const char kSessionInvokeUrl[] = "/kiv-login/v1/session/invoke";
inline constexpr const char kTelemetryUrlPrefix[] = "/telemetry/v1/events/";

// When and how a service's reply reaches the plugin.
enum class ReplyTiming : uint8_t {
    InsidePost,     // delivered during the POST, before the uuid is returned
    Queued,         // pending work, delivered on the next yield or run
    Delayed,        // pending work due after delay
    OnYield,        // delivered on the yields-th yield after the POST
    Never,          // no reply at all
    Twice,          // two queued deliveries of the same reply
    AsMethodEvent,  // queued as "OnServiceProxyMethodEvent" instead
    AsAsyncEvent,   // queued as "OnServiceProxyAsyncEvent" instead
    FromThread,     // delivered from a thread of its own, at once
};

// "InsidePost", "Queued", ...; and back (nullopt for an unknown name).
[[nodiscard]] const char* ReplyTimingName(ReplyTiming timing);
[[nodiscard]] std::optional<ReplyTiming> ReplyTimingFromName(const std::string& name);

struct ServiceReply {
    std::string payload;  // the JSON text of the result, as the reply event carries it
    std::string error;    // non-empty: the call failed
    std::string status = "OK";
    ReplyTiming timing = ReplyTiming::Queued;
    Duration delay{};     // for Delayed
    uint32_t yields = 1;  // for OnYield
    // Non-empty: the POST itself fails with this text and status; no uuid, no reply.
    std::string postError;
    uint32_t postStatus = 500;
    // Set: the POST answers this text instead of the call's uuid (the reply still carries the
    // uuid).
    std::optional<std::string> answeredUuid;

    // A reply with the value written as compact JSON text.
    [[nodiscard]] static ServiceReply Payload(const BindingProperty& value,
                                              ReplyTiming timing = ReplyTiming::Queued);
    [[nodiscard]] static ServiceReply Error(std::string text,
                                            ReplyTiming timing = ReplyTiming::Queued);
};

struct ServiceCall {
    std::string uuid;
    std::string service;
    std::string method;
    uint32_t clientHandle = 0;  // the argument the plugin sent
    std::string argumentsJson;  // as sent
    BindingProperty arguments;  // parsed; empty when the text was no JSON
};

// The payload of the reply event of a call: {uuid, serviceName, methodName, payload, status,
// error}.
[[nodiscard]] BindingProperty ServiceReplyEvent(const ServiceCall& call, const ServiceReply& reply);

struct SessionInvoke {
    std::string destination;
    std::string method;
    BindingProperty parameters;  // the list as sent
};

struct TelemetryEvent {
    std::string name;
    BindingProperty properties;
};

class BackendServices {
public:
    using Function = std::function<ServiceReply(const ServiceCall&)>;

    explicit BackendServices(SimulatedHost& host);

    // "service.method" answers every call with the reply, or with what the function returns.
    void Add(const std::string& serviceMethod, ServiceReply reply);
    void Add(const std::string& serviceMethod, Function function);
    // Calls firstCall to firstCall + count - 1 from now on (1 is the next call) get the reply;
    // the others are answered as before, so a fault can be scripted for one call and the
    // service's own answers come back after it.
    void Script(const std::string& serviceMethod, ServiceReply reply, uint32_t firstCall,
                uint32_t count);
    void SetSessionInvokeReply(PeerReply reply);
    void SetTelemetryReply(PeerReply reply);

    // Sends a reply for a call (or for any uuid) by hand, as the service would.
    void Reply(const ServiceCall& call, const ServiceReply& reply);

    // What was called, invoked and sent; only the latest when the host keeps only those.
    [[nodiscard]] std::vector<ServiceCall> Calls() const;
    [[nodiscard]] std::vector<SessionInvoke> Invokes() const;
    [[nodiscard]] std::vector<TelemetryEvent> Telemetry() const;

    // Whether the request is for one of these endpoints, and its answer.
    [[nodiscard]] bool Handles(const PeerRequest& request) const;
    [[nodiscard]] PeerReply Answer(const PeerRequest& request);

private:
    PeerReply ServiceProxy(const PeerRequest& request);

    SimulatedHost& host_;
    mutable std::mutex mutex_;
    std::map<std::string, Function> services_;
    PeerReply sessionInvokeReply_;
    PeerReply telemetryReply_;
    std::vector<ServiceCall> calls_;
    std::vector<SessionInvoke> invokes_;
    std::vector<TelemetryEvent> telemetry_;
    uint64_t nextUuid_ = 1;
};

}  // namespace Ostrel::Host
