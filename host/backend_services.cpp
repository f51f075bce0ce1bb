/*
 * Answers the login plugin's back-end POSTs and records what was sent. Handles picks out the
 * requests that belong here; Answer passes a service-proxy request to ServiceProxy, which looks up
 * the function registered under "service.method", runs it, records the call and lets Reply publish
 * or schedule the event. Session invokes and telemetry are recorded and get a preset reply. mutex_
 * guards the service map, the records, the preset replies and the uuid counter; it is released
 * while a service function runs and while a reply goes out, so both may call back into this class.
 */
#include "host/backend_services.h"

#include <array>
#include <cstdio>
#include <memory>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "host/front_end.h"
#include "host/internal/latest_kept.h"
#include "host/simulated_host.h"

namespace Ostrel::Host {
namespace {

// Indexed by the value of ReplyTiming, so the order must follow the enumerators: FromThread, the
// ninth, has the value 8 and stands at index 8. A new timing needs its name at the same position.
constexpr std::array<const char*, 9> kTimingNames{"InsidePost",    "Queued",       "Delayed",
                                                  "OnYield",       "Never",        "Twice",
                                                  "AsMethodEvent", "AsAsyncEvent", "FromThread"};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

const char* ReplyTimingName(ReplyTiming timing) {
    return kTimingNames[static_cast<size_t>(timing)];
}

std::optional<ReplyTiming> ReplyTimingFromName(const std::string& name) {
    for (size_t i = 0; i < kTimingNames.size(); ++i) {
        if (name == kTimingNames[i]) {
            return static_cast<ReplyTiming>(i);
        }
    }
    return std::nullopt;
}

ServiceReply ServiceReply::Payload(const BindingProperty& value, ReplyTiming timing) {
    ServiceReply reply;
    reply.payload = ToJson(value, nullptr, nullptr);
    reply.timing = timing;
    return reply;
}

// A failure told through the reply event: postError stays empty, so the POST itself still succeeds
// and returns a uuid.
ServiceReply ServiceReply::Error(std::string text, ReplyTiming timing) {
    ServiceReply reply;
    reply.error = std::move(text);
    reply.status = "ERROR";
    reply.timing = timing;
    return reply;
}

BackendServices::BackendServices(SimulatedHost& host)
    : host_(host),
      sessionInvokeReply_(PeerReply::Value({})),
      telemetryReply_(PeerReply::Value({})) {}

void BackendServices::Add(const std::string& serviceMethod, ServiceReply reply) {
    Add(serviceMethod, [reply](const ServiceCall&) { return reply; });
}

void BackendServices::Add(const std::string& serviceMethod, Function function) {
    std::lock_guard lock(mutex_);
    // Replaces whatever stood under the name, scripted replies included.
    services_[serviceMethod] = std::move(function);
}

void BackendServices::Script(const std::string& serviceMethod, ServiceReply reply,
                             uint32_t firstCall, uint32_t count) {
    std::lock_guard lock(mutex_);
    Function before;
    auto found = services_.find(serviceMethod);
    if (found != services_.end()) {
        // This copy of the present entry answers the calls outside the scripted range. It may
        // itself come from Script; its own count then advances only for the calls passed on to it.
        before = found->second;
    }
    // Held by pointer because ServiceProxy copies the function out of the map for each call: the
    // copies must share one count, or every call would be number 1.
    auto calls = std::make_shared<uint64_t>(0);
    services_[serviceMethod] = [=](const ServiceCall& call) {
        const uint64_t number = ++*calls;
        // With firstCall 3 and count 2, calls 3 and 4 give the differences 0 and 1 and get the
        // reply, while call 5 gives 2 and does not. Comparing the difference avoids the 32-bit sum
        // firstCall + count, which could wrap.
        if (number >= firstCall && number - firstCall < count) {
            return reply;
        }
        if (before) {
            return before(call);
        }
        // As if nothing had been registered: the POST fails.
        ServiceReply none;
        none.postError = "No simulated back-end service " + serviceMethod;
        none.postStatus = 404;
        return none;
    };
}

void BackendServices::SetSessionInvokeReply(PeerReply reply) {
    std::lock_guard lock(mutex_);
    sessionInvokeReply_ = std::move(reply);
}

void BackendServices::SetTelemetryReply(PeerReply reply) {
    std::lock_guard lock(mutex_);
    telemetryReply_ = std::move(reply);
}

std::vector<ServiceCall> BackendServices::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<SessionInvoke> BackendServices::Invokes() const {
    std::lock_guard lock(mutex_);
    return invokes_;
}

std::vector<TelemetryEvent> BackendServices::Telemetry() const {
    std::lock_guard lock(mutex_);
    return telemetry_;
}

bool BackendServices::Handles(const PeerRequest& request) const {
    if (request.method != static_cast<uint32_t>(Method::Post)) {
        return false;
    }
    std::string path = UrlPath(request.url);
    return path == kServiceProxyUrl || path == kSessionInvokeUrl ||
           StartsWith(path, kTelemetryUrlPrefix);
}

// Expects a request that Handles accepted: a path that is neither of the two fixed URLs is taken
// for telemetry without a further test, and substr throws for a URL shorter than the prefix.
PeerReply BackendServices::Answer(const PeerRequest& request) {
    std::string path = UrlPath(request.url);
    // Has to branch off before the lock: ServiceProxy locks mutex_ itself, and one thread cannot
    // lock a std::mutex twice.
    if (path == kServiceProxyUrl) {
        return ServiceProxy(request);
    }
    std::lock_guard lock(mutex_);
    if (path == kSessionInvokeUrl) {
        Internal::AppendKeepingLatest(
            invokes_,
            SessionInvoke{request.Argument(0).GetString(), request.Argument(1).GetString(),
                          request.Argument(2)},
            host_.KeptRecords());
        return sessionInvokeReply_;
    }
    // The name is whatever follows the prefix, unescaped, as it was sent.
    Internal::AppendKeepingLatest(
        telemetry_,
        TelemetryEvent{request.url.substr(sizeof kTelemetryUrlPrefix - 1), request.Argument(0)},
        host_.KeptRecords());
    return telemetryReply_;
}

PeerReply BackendServices::ServiceProxy(const PeerRequest& request) {
    const BindingProperty& service = request.Argument(0);
    const BindingProperty& method = request.Argument(1);
    const BindingProperty& handle = request.Argument(2);
    const BindingProperty& arguments = request.Argument(3);
    if (request.arguments.size() != 4 || !service.IsString() || !method.IsString() ||
        handle.GetType() != BindingPropertyType::Unsigned || !arguments.IsString()) {
        return PeerReply::Error(400,
                                "A service-proxy request takes a service, a method, a client "
                                "handle and the arguments' JSON text");
    }
    ServiceCall call;
    call.service = service.GetString();
    call.method = method.GetString();
    call.clientHandle = static_cast<uint32_t>(handle.GetUnsigned());
    call.argumentsJson = arguments.GetString();
    BindingResult parsed = ParseJson(call.argumentsJson);
    if (parsed.IsOk()) {
        call.arguments = std::move(parsed.value);
    }
    std::string key = call.service + "." + call.method;
    Function function;
    {
        std::lock_guard lock(mutex_);
        auto found = services_.find(key);
        if (found == services_.end()) {
            return PeerReply::Error(404, "No simulated back-end service " + key);
        }
        // Copied so that it can run after the lock is released, even if Add or Script replaces the
        // entry meanwhile.
        function = found->second;
        char uuid[40];
        // 24 fixed characters and 12 digits make 36, or 37 of the 40 bytes with the terminator. A
        // call to an unregistered service has returned above and uses up no number.
        std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012llu",
                      static_cast<unsigned long long>(nextUuid_++));
        call.uuid = uuid;
    }
    ServiceReply reply = function(call);
    {
        std::lock_guard lock(mutex_);
        // Recorded once the function has returned, so the function does not find its own call in
        // Calls(). A call whose POST then fails through postError is recorded all the same.
        Internal::AppendKeepingLatest(calls_, call, host_.KeptRecords());
    }
    if (!reply.postError.empty()) {
        return PeerReply::Error(reply.postStatus, reply.postError);
    }
    Reply(call, reply);
    BindingProperty uuid;
    uuid.SetString(reply.answeredUuid.value_or(call.uuid));
    return PeerReply::Value(uuid);
}

// All six members are written even when empty, so a success carries the error "". The payload goes
// in as a string holding JSON text, not as a nested structure.
BindingProperty ServiceReplyEvent(const ServiceCall& call, const ServiceReply& reply) {
    BindingProperty event;
    event["uuid"].SetString(call.uuid);
    event["serviceName"].SetString(call.service);
    event["methodName"].SetString(call.method);
    event["payload"].SetString(reply.payload);
    event["status"].SetString(reply.status);
    event["error"].SetString(reply.error);
    return event;
}

void BackendServices::Reply(const ServiceCall& call, const ServiceReply& reply) {
    // Built once and captured by value below, since call and reply may be gone when queued work
    // runs. The lambdas also hold this, so the object must still exist then.
    BindingProperty event = ServiceReplyEvent(call, reply);
    const char* name = reply.timing == ReplyTiming::AsMethodEvent  ? "OnServiceProxyMethodEvent"
                       : reply.timing == ReplyTiming::AsAsyncEvent ? "OnServiceProxyAsyncEvent"
                                                                   : "OnServiceProxyUuidEvent";
    std::string label = "reply " + call.service + "." + call.method + " " + call.uuid;
    switch (reply.timing) {
        case ReplyTiming::InsidePost:
            host_.PublishNow(name, event);
            break;
        case ReplyTiming::Never:
            host_.Note("no reply for " + call.service + "." + call.method);
            break;
        case ReplyTiming::Delayed:
            host_.Post(reply.delay, label, [this, name, event] { host_.PublishNow(name, event); });
            break;
        case ReplyTiming::OnYield:
            host_.PostOnYield(reply.yields, label,
                              [this, name, event] { host_.PublishNow(name, event); });
            break;
        case ReplyTiming::FromThread:
            host_.RunOnThread([this, name, event] { host_.PublishNow(name, event); });
            break;
        case ReplyTiming::Twice:
            host_.Post(Duration::zero(), label,
                       [this, name, event] { host_.PublishNow(name, event); });
            [[fallthrough]];
        case ReplyTiming::Queued:
        case ReplyTiming::AsMethodEvent:
        case ReplyTiming::AsAsyncEvent:
            host_.Post(Duration::zero(), label,
                       [this, name, event] { host_.PublishNow(name, event); });
            break;
    }
}

}  // namespace Ostrel::Host
