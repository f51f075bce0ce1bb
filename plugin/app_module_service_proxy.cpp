// AppModule: service-proxy calls and replies, and the "__class" tagging of session invokes.

#include <mutex>
#include <string>
#include <utility>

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
    MaybeType<Failure, std::string> uuid = Request<std::string>(
        HttpMethod::Post, kServiceProxyUuidRequestsUrl, service, method, clientHandle, arguments);
    if (uuid.IsFailure()) {
        const char* message = uuid.GetFailure().Message();
        return message != nullptr ? message : "";
    }
    const std::string& key = uuid.Value();
    if (key.empty()) {
        return Format("Service proxy request %1 got no uuid", call);
    }
    {
        // Checked in the same step as the recording: a shutdown during the POST has cleared the
        // table already, and a completion stored now would be left for nobody to clear.
        std::lock_guard<std::mutex> lock(serviceProxyMutex);
        if (IsFinalizing()) {
            return kFinalizingError;
        }
        // A second completion under one key would destroy the first uncalled and leave its
        // caller waiting forever, so such a key is refused.
        if (!pendingServiceProxyRequests.emplace(key, std::move(completion)).second) {
            return Format("Service proxy request %1 got uuid %2, which is already pending", call,
                          key);
        }
    }
    Log(kLogAlways, kLogGroupDbg, "%s: Started service proxy request: %s (%s)", moduleName.c_str(),
        call.c_str(), key.c_str());
    FulfilServiceProxyRequests();
    return {};
}

void AppModule::FulfilServiceProxyRequests() {
    std::string key;
    ServiceProxyCompletion completion;
    PluginServiceProxyResponse response;
    {
        std::lock_guard<std::mutex> lock(serviceProxyMutex);
        auto reply = serviceProxyResponses.begin();
        auto pending = pendingServiceProxyRequests.end();
        for (; reply != serviceProxyResponses.end(); ++reply) {
            pending = pendingServiceProxyRequests.find(reply->first);
            if (pending != pendingServiceProxyRequests.end()) {
                break;
            }
        }
        if (reply == serviceProxyResponses.end()) {
            return;
        }
        key = reply->first;
        completion = std::move(pending->second);
        response = std::move(reply->second);
        pendingServiceProxyRequests.erase(pending);
        serviceProxyResponses.erase(reply);
    }
    // Out of the tables, the pairing is this pass's alone, so it completes without the mutex: a
    // host that runs a task inside ScheduleCallback may have the completion's task submit again.
    completion(response);
    Log(kLogAlways, kLogGroupDbg, "%s: Fulfilled service proxy request: %s", moduleName.c_str(),
        key.c_str());
}

void AppModule::OnServiceProxyUuidEvent(const PluginServiceProxyResponse& reply) {
    {
        std::lock_guard<std::mutex> lock(serviceProxyMutex);
        // Nothing is kept once shutdown has cleared the tables.
        if (IsFinalizing()) {
            return;
        }
        serviceProxyResponses[reply.uuid] = reply;
    }
    FulfilServiceProxyRequests();
}

void AppModule::OnServiceProxyMethodEvent(const PluginServiceProxyResponse& reply) {
    {
        std::lock_guard<std::mutex> lock(serviceProxyMutex);
        if (IsFinalizing()) {
            return;
        }
        serviceProxyResponses[reply.serviceName + "." + reply.methodName] = reply;
    }
    FulfilServiceProxyRequests();
}

void AppModule::OnServiceProxyAsyncEvent(const PluginServiceProxyResponse& reply) {
    const std::string key = reply.serviceName + "." + reply.methodName;
    // Not under the service-proxy mutex: the host's Log may deliver a reply, which takes it.
    Log(kLogError, kLogGroupDbg,
        "%s: Could not find registered handler for async service proxy event %s",
        moduleName.c_str(), key.c_str());
}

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

void AppModule::AddServerClassNames(BindingProperty& value, const BindingTypeReference& type) {
    if (type.descriptor == nullptr) {
        return;
    }
    auto found = serverClassNames.find(type.descriptor->name);
    if (found == serverClassNames.end()) {
        return;
    }
    const std::string& className = found->second;
    auto tag = [&](BindingProperty& object) {
        object["__class"].SetString(className);
        AddServerClassNamesToFields(object, type.descriptor);
    };
    switch (type.kind) {
        case BindingTypeKind::Vector:
            for (size_t i = 0; i < (value.IsCollection() ? value.Size() : 0); ++i) {
                tag(value.ElementData()[i]);
            }
            break;
        case BindingTypeKind::Map:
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
        if (value.HasMember(field.name)) {
            AddServerClassNames(value[field.name], field.type);
        }
    }
}

}  // namespace Ostrel
