#pragma once

// The simulated peer plugins: the endpoints a plugin's requests reach, declared as data.
//
// A request is answered by the first of:
//   1. a reply or handler declared for its method and URL (the whole URL, then its path);
//   2. for GET, a resource of the store under its path;
//   3. an error "Not found" with status 404.
// (The login plugin's service-proxy, session-invoke and telemetry endpoints are answered by
// BackendServices before any of these.)
//
// The resource store stands for the other plugins' REST resources. Setting or deleting one
// publishes the change as a resource event {uri, eventType, data}, first under its specific
// name (JsonApiEventName) and then under "OnJsonApiEvent"; the names are computed here, on the
// host's side, so they cross-check the plugin's own. Backend messages are pushed the same way,
// under VarnEventName of their type.
//
// Peer data is what tests and world files declare, e.g.
//     host.Peers().PutResource("/kiv-summoner/v1/current-summoner", summoner);
//     host.Peers().AddReply(Method::Get, "/kiv-x/v1/y", PeerReply::Error(503, "busy"));

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "abi/host_boundary.h"
#include "binding/value/binding_property.h"
#include "host/front_end.h"
#include "host/peer_reply.h"

namespace Ostrel::Host {

class SimulatedHost;

// "OnJsonApiEvent" joined by "_" with the first three non-empty segments of the URI (five when
// the first is "kiv-platform-config").
[[nodiscard]] std::string JsonApiEventName(const std::string& uri);
// "OnVarnEvent_" and the type name, every "." of the whole text made "_".
[[nodiscard]] std::string VarnEventName(const std::string& typeName);

// The boundary's event types of a resource change, published by name.
using ResourceChange = PluginResourceEventType;

class PeerPlugins {
public:
    using Handler = std::function<PeerReply(const PeerRequest&)>;

    explicit PeerPlugins(SimulatedHost& host);

    // A fixed reply, or a handler, for one method and URL; a later one replaces it.
    void AddReply(Method method, const std::string& url, PeerReply reply);
    void AddHandler(Method method, const std::string& url, Handler handler);

    // The resource store. PutResource sets a value quietly (the world as it is at the start);
    // SetResource publishes a Create for a new resource and an Update for a known one;
    // DeleteResource publishes a Delete with empty data.
    void PutResource(const std::string& uri, const BindingProperty& value);
    void SetResource(const std::string& uri, const BindingProperty& value);
    void DeleteResource(const std::string& uri);
    // Publishes a change without touching the store, e.g. to send data a plugin cannot read.
    void PublishChange(const std::string& uri, ResourceChange change, const BindingProperty& data);
    [[nodiscard]] bool HasResource(const std::string& uri) const;
    [[nodiscard]] BindingProperty Resource(const std::string& uri) const;

    // A backend message {clientId, subtopic, typeName, body} under VarnEventName(typeName).
    void PushBackendMessage(const std::string& typeName, const BindingProperty& body,
                            const std::string& clientId = {}, const std::string& subtopic = {});

    // Every request the peers answered, in order (the latest only, when the host keeps those).
    [[nodiscard]] std::vector<PeerRequest> Requests() const;
    [[nodiscard]] PeerReply Answer(const PeerRequest& request);

private:
    struct Route {
        PeerReply reply;
        Handler handler;
    };

    SimulatedHost& host_;
    mutable std::mutex mutex_;
    std::map<std::pair<uint32_t, std::string>, Route> routes_;
    std::map<std::string, BindingProperty> resources_;
    std::vector<PeerRequest> requests_;
};

}  // namespace Ostrel::Host
