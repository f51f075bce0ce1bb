/*
 * Plays the peers of a plugin: Answer replies to requests from registered routes and stored
 * resources, while resource changes and backend messages go out as events through host_.Publish.
 * mutex_ guards routes_, resources_ and requests_; handlers and publications run after it is
 * released, so they can come back into these methods.
 */
#include "host/peer_plugins.h"

#include "host/internal/latest_kept.h"
#include "host/simulated_host.h"

namespace Ostrel::Host {
// Joins the first three path segments, or five under kiv-platform-config: segments a, b, c, d give
// OnJsonApiEvent_a_b_c. With no segments the generic name is returned alone.
std::string JsonApiEventName(const std::string& uri) {
    std::vector<std::string> pieces = PathSegments(uri);
    size_t keep = !pieces.empty() && pieces[0] == "kiv-platform-config" ? 5 : 3;
    std::string name = "OnJsonApiEvent";
    for (size_t i = 0; i < pieces.size() && i < keep; ++i) {
        name += "_" + pieces[i];
    }
    return name;
}

std::string VarnEventName(const std::string& typeName) {
    std::string name = "OnVarnEvent_" + typeName;
    for (char& c : name) {
        if (c == '.') {
            c = '_';
        }
    }
    return name;
}

PeerPlugins::PeerPlugins(SimulatedHost& host) : host_(host) {}

void PeerPlugins::AddReply(Method method, const std::string& url, PeerReply reply) {
    std::lock_guard lock(mutex_);
    // Replaces the whole route, so a handler set earlier for this method and URL is gone;
    // AddHandler likewise drops a fixed reply.
    routes_[{static_cast<uint32_t>(method), url}] = Route{std::move(reply), {}};
}

void PeerPlugins::AddHandler(Method method, const std::string& url, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{static_cast<uint32_t>(method), url}] = Route{{}, std::move(handler)};
}

void PeerPlugins::PutResource(const std::string& uri, const BindingProperty& value) {
    std::lock_guard lock(mutex_);
    resources_[uri] = value;
}

void PeerPlugins::SetResource(const std::string& uri, const BindingProperty& value) {
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        // Looked up before the store, since the assignment below creates the key and would make a
        // first value look like an Update.
        known = resources_.count(uri) != 0;
        resources_[uri] = value;
    }
    PublishChange(uri, known ? ResourceChange::Update : ResourceChange::Create, value);
}

// Publishes the Delete event, with empty data, even when the resource was not held.
void PeerPlugins::DeleteResource(const std::string& uri) {
    {
        std::lock_guard lock(mutex_);
        resources_.erase(uri);
    }
    PublishChange(uri, ResourceChange::Delete, BindingProperty());
}

void PeerPlugins::PublishChange(const std::string& uri, ResourceChange change,
                                const BindingProperty& data) {
    BindingProperty event;
    event["uri"].SetString(uri);
    event["eventType"].SetString(PluginResourceEventTypeName(change));
    event["data"] = data;
    std::string name = JsonApiEventName(uri);
    host_.Publish(name, event);
    // A URI without segments already has the generic name and would otherwise be published twice.
    if (name != "OnJsonApiEvent") {
        host_.Publish("OnJsonApiEvent", event);
    }
}

bool PeerPlugins::HasResource(const std::string& uri) const {
    std::lock_guard lock(mutex_);
    return resources_.count(uri) != 0;
}

BindingProperty PeerPlugins::Resource(const std::string& uri) const {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(uri);
    return it != resources_.end() ? it->second : BindingProperty();
}

void PeerPlugins::PushBackendMessage(const std::string& typeName, const BindingProperty& body,
                                     const std::string& clientId, const std::string& subtopic) {
    BindingProperty message;
    message["clientId"].SetString(clientId);
    message["subtopic"].SetString(subtopic);
    message["typeName"].SetString(typeName);
    message["body"] = body;
    host_.Publish(VarnEventName(typeName), message);
}

std::vector<PeerRequest> PeerPlugins::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

PeerReply PeerPlugins::Answer(const PeerRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the lookup, so requests that end in a 404 are listed too.
        Internal::AppendKeepingLatest(requests_, request, host_.KeptRecords());
        // The full URL is tried first, then its path, so a route for one exact URL wins over the
        // general one.
        for (const std::string& url : {request.url, UrlPath(request.url)}) {
            auto route = routes_.find({request.method, url});
            if (route == routes_.end()) {
                continue;
            }
            if (!route->second.handler) {
                return route->second.reply;
            }
            handler = route->second.handler;
            break;
        }
        // Reached without a handler or fixed reply, so a route hides a resource stored at the same
        // path; methods other than Get do not read resources.
        if (!handler && request.method == static_cast<uint32_t>(Method::Get)) {
            auto resource = resources_.find(UrlPath(request.url));
            if (resource != resources_.end()) {
                return PeerReply::Value(resource->second);
            }
        }
    }
    // Outside the lock: a handler may change the peers or call back into the plugin.
    if (handler) {
        return handler(request);
    }
    return PeerReply::Error(404, "Not found");
}

}  // namespace Ostrel::Host
