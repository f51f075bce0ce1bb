// AppModule: service-proxy calls and replies, and the "__class" tagging of session invokes.

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/log.h"
#include "plugin/app_module.h"
#include "plugin/telemetry_sink.h"

namespace Ostrel {

std::string AppModule::SubmitSerializedServiceProxyRequest(const std::string& service,
                                                           const std::string& method,
                                                           const std::string& arguments,
                                                           ServiceProxyCompletion completion) {
    const std::string call = Format("%1.%2", service, method);
    Log(kLogAlways, kLogGroupDbg, "%s: Preparing service proxy request: %s", moduleName.c_str(),
        call.c_str());
    // Shut down inside the log line: the request would fail for want of a host, but the call is
    // refused because the module is finalizing.
    if (IsFinalizing()) {
        return kFinalizingError;
    }
    {
        // Counted while it is out: a reply that comes before its uuid is kept meanwhile.
        std::lock_guard<std::mutex> lock(serviceProxyMutex);
        ++uuidRequestsInFlight;
    }
    MaybeType<Failure, std::string> uuid = Request<std::string>(
        HttpMethod::Post, kServiceProxyUuidRequestsUrl, service, method, clientHandle, arguments);
    std::string error;
    std::string key;
    if (uuid.IsFailure()) {
        const char* message = uuid.GetFailure().Message();
        error = message != nullptr ? message : "";
    } else if (uuid.Value().empty()) {
        error = Format("Service proxy request %1 got no uuid", call);
    } else {
        key = uuid.Value();
    }
    PluginServiceProxyResponse early;
    bool replied = false;
    std::vector<std::string> dropped;
    {
        std::lock_guard<std::mutex> lock(serviceProxyMutex);
        // Checked in the same step as the recording: a shutdown during the POST has cleared the
        // tables already, and a completion stored now would be left for nobody to clear.
        if (error.empty() && IsFinalizing()) {
            error = kFinalizingError;
        }
        if (error.empty()) {
            replied = TakeEarlyReply(key, early);
            // A second completion under one key would destroy the first uncalled and leave its
            // caller waiting forever, so such a key is refused.
            if (!replied &&
                !pendingServiceProxyRequests.emplace(key, std::move(completion)).second) {
                error = Format("Service proxy request %1 got uuid %2, which is already pending",
                               call, key);
            }
        }
        // With no request out, a reply kept for one has no call left to meet.
        if (--uuidRequestsInFlight == 0) {
            dropped = std::move(earlyReplyOrder);
            earlyReplyOrder.clear();
            serviceProxyResponses.clear();
        }
    }
    LogDroppedReplies(dropped);
    if (!error.empty()) {
        return error;
    }
    Log(kLogAlways, kLogGroupDbg, "%s: Started service proxy request: %s (%s)", moduleName.c_str(),
        call.c_str(), key.c_str());
    if (replied) {
        CompleteServiceProxyCall(key, completion, early);
    }
    return {};
}

void AppModule::KeepEarlyReply(const PluginServiceProxyResponse& reply,
                               std::vector<std::string>& dropped) {
    // A later reply under the same key replaces the earlier one in its place.
    if (serviceProxyResponses.insert_or_assign(reply.uuid, reply).second) {
        earlyReplyOrder.push_back(reply.uuid);
    }
    const size_t kept = std::min<size_t>(uuidRequestsInFlight, kMaxEarlyServiceProxyReplies);
    while (earlyReplyOrder.size() > kept) {
        serviceProxyResponses.erase(earlyReplyOrder.front());
        dropped.push_back(std::move(earlyReplyOrder.front()));
        earlyReplyOrder.erase(earlyReplyOrder.begin());
    }
}

bool AppModule::TakeEarlyReply(const std::string& key, PluginServiceProxyResponse& reply) {
    auto found = serviceProxyResponses.find(key);
    if (found == serviceProxyResponses.end()) {
        return false;
    }
    reply = std::move(found->second);
    serviceProxyResponses.erase(found);
    // At most kMaxEarlyServiceProxyReplies long.
    earlyReplyOrder.erase(std::find(earlyReplyOrder.begin(), earlyReplyOrder.end(), key));
    return true;
}

void AppModule::LogDroppedReplies(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        Log(kLogWarn, kLogGroupDbg, "%s: Dropped service proxy reply %s: no request waits for it",
            moduleName.c_str(), key.c_str());
    }
}

void AppModule::CompleteServiceProxyCall(const std::string& key,
                                         const ServiceProxyCompletion& completion,
                                         const PluginServiceProxyResponse& reply) {
    // Out of the tables, the pairing is this call's alone, so it completes without the mutex: a
    // host that runs a task inside ScheduleCallback may have the completion's task submit again.
    completion(reply);
    Log(kLogAlways, kLogGroupDbg, "%s: Fulfilled service proxy request: %s", moduleName.c_str(),
        key.c_str());
}

void AppModule::OnServiceProxyUuidEvent(const PluginServiceProxyResponse& reply) {
    ServiceProxyCompletion completion;
    std::vector<std::string> dropped;
    {
        std::lock_guard<std::mutex> lock(serviceProxyMutex);
        // Nothing is kept once shutdown has cleared the tables.
        if (IsFinalizing()) {
            return;
        }
        if (auto pending = pendingServiceProxyRequests.find(reply.uuid);
            pending != pendingServiceProxyRequests.end()) {
            completion = std::move(pending->second);
            pendingServiceProxyRequests.erase(pending);
        } else {
            KeepEarlyReply(reply, dropped);
        }
    }
    LogDroppedReplies(dropped);
    if (completion) {
        CompleteServiceProxyCall(reply.uuid, completion, reply);
    }
}

void AppModule::OnServiceProxyMethodEvent(const PluginServiceProxyResponse& reply) {
    // Calls are keyed by uuid alone, so no call can ever meet a reply keyed by its service and
    // method: it is dropped rather than kept for nobody.
    LogDroppedReplies({reply.serviceName + "." + reply.methodName});
}

void AppModule::OnServiceProxyAsyncEvent(const PluginServiceProxyResponse& reply) {
    const std::string key = reply.serviceName + "." + reply.methodName;
    // Not under the service-proxy mutex: the host's Log may deliver a reply, which takes it.
    Log(kLogError, kLogGroupDbg,
        "%s: Could not find registered handler for async service proxy event %s",
        moduleName.c_str(), key.c_str());
}

// The identity fields are set before the handlers are registered, because replies can arrive from
// then on and their handlers log moduleName. The handlers capture this, so the module must outlive
// their registration.
void AppModule::SetUpServiceProxy(uint32_t handle, const std::string& name,
                                  const std::string& agent) {
    clientHandle = handle;
    moduleName = name;
    userAgent = agent;
    telemetry = std::make_unique<TelemetrySink>(this);
    resourceRegistry = registry;
    requester = this;
    (void)RegisterEventHandler<PluginServiceProxyResponse>(
        kServiceProxyUuidEventName,
        [this](const PluginServiceProxyResponse& reply) { OnServiceProxyUuidEvent(reply); }, 1);
    (void)RegisterEventHandler<PluginServiceProxyResponse>(
        kServiceProxyMethodEventName,
        [this](const PluginServiceProxyResponse& reply) { OnServiceProxyMethodEvent(reply); }, 1);
    (void)RegisterEventHandler<PluginServiceProxyResponse>(
        kServiceProxyAsyncEventName,
        [this](const PluginServiceProxyResponse& reply) { OnServiceProxyAsyncEvent(reply); }, 1);
}

// Walks value and type description side by side and writes the server's class name into each
// object whose type is listed in serverClassNames. A type that is not listed ends the walk on that
// branch, so listed types nested below it get no tag either.
void AppModule::AddServerClassNames(BindingProperty& value, const BindingTypeReference& type) {
    if (type.descriptor == nullptr) {
        return;
    }
    auto found = serverClassNames.find(type.descriptor->name);
    if (found == serverClassNames.end()) {
        return;
    }
    const std::string& className = found->second;
    // Tags one object, then goes on to its fields, which may lead back into AddServerClassNames
    // for nested objects.
    auto tag = [&](BindingProperty& object) {
        object["__class"].SetString(className);
        AddServerClassNamesToFields(object, type.descriptor);
    };
    switch (type.kind) {
        case BindingTypeKind::Vector:
            // A vector is not tagged itself, its elements are: two elements get two "__class"
            // members. A value that is not a collection, such as null, counts as having no
            // elements.
            for (size_t i = 0; i < (value.IsCollection() ? value.Size() : 0); ++i) {
                tag(value.ElementData()[i]);
            }
            break;
        case BindingTypeKind::Map:
            // As with vectors, the tag goes into each member's value. The map gets none, since
            // "__class" would look like one more key.
            for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
                tag(member->second);
            }
            break;
        default:
            tag(value);
            break;
    }
}

void AppModule::AddServerClassNamesToFields(BindingProperty& value,
                                            const BindingTypeDescriptor* type) {
    if (type == nullptr) {
        return;
    }
    for (const BindingField& field : type->fields) {
        // Indexing with a missing name would add it, as the "__class" line relies on, so absent
        // fields are skipped to keep them out of the request. It also ends the recursion for types
        // that contain themselves.
        if (value.HasMember(field.name)) {
            AddServerClassNames(value[field.name], field.type);
        }
    }
}

}  // namespace Ostrel
