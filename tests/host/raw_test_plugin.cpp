// A plugin written straight against the boundary records, with no runtime under it: the
// simulated host's tests drive it to see each slot and record from the plugin's side.
//
// API (all under /raw/v1/):
//   GET  echo              the request as a structure {method, url, body, contentType,
//                          arguments, headers}
//   POST schedule/{ms}     schedules the callback "raw.tick" after ms milliseconds; when it
//                          runs it logs "tick" and publishes "OnRawTick" with the count of
//                          ticks so far
//   GET  clock             the steady clock in nanoseconds, as the plugin's platform reads it
//   POST wait              BeginWait "raw wait", yields until an "OnRawEvent" arrives (at most
//                          the body's number of yields, 50 by default), EndWait; answers the
//                          number of yields
//   POST wait-open         opens a wait and returns with it open; wait-close closes it
//   POST request           a GET to the URL in the body through the host; answers
//                          {status, error, value or streamed text} and releases the response
//   POST publish           publishes the body text under the name "OnRawEvent"
//   POST call              the body "service.method" posted to the service proxy with the
//                          arguments text "[]"; then yields, bracketed by the wait "raw call",
//                          until the "OnServiceProxyUuidEvent" of that uuid arrives (at most
//                          1000 yields); answers {uuid, error, payload} of the reply, or the
//                          POST's error
//   POST misbehave         what the body names, for the host's strictness at shutdown:
//                          "subscription" subscribes "OnRawLeftover" now and never withdraws it,
//                          "wait" makes the shutdown open the wait "raw shutdown wait" and
//                          return with it open, "spin" never returns nor calls the host,
//                          "every slot" GETs /kiv-x/v1/slots and then calls each HostApi slot
//                          once (the GET again last), so that a host which shuts the plugin
//                          down inside that GET sees every slot called after ShutdownPlugin
// The plugin subscribes "OnRawEvent" at initialisation and "OnServiceProxyUuidEvent" with its
// first call, and withdraws both at shutdown.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "abi/host_boundary.h"
#include "platform/clock_source.h"
#include "platform/export.h"

namespace {

using namespace Ostrel;

struct RawPlugin {
    HostServices* services = nullptr;
    int ticks = 0;
    int deliveries = 0;
    std::string lastEvent;
    bool callsSubscribed = false;
    bool waitAtShutdown = false;
    std::atomic<bool> stopSpinning{false};  // never set
    // Replies may come from another host thread.
    std::atomic<int> replies{0};
    std::string replyUuid;
    std::string replyError;
    std::string replyPayload;
};

RawPlugin plugin;
PluginEntryTable entryTable;
ApiDescription description;
constexpr int kFunctionCount = 11;
HostFunctionDescriptor functions[kFunctionCount];
HostParameterEntry parameter;
HostArgumentLocationEntry location;

HostApi* Api() { return plugin.services->hostApi; }

char* Copy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void SetString(HostValue& value, const std::string& text) {
    value.kind = kHostOwnedString;
    value.payload.string.text = Copy(text);
    value.payload.string.length = static_cast<uint32_t>(text.size());
}

void SetSigned(HostValue& value, int64_t number) {
    value.kind = kHostSigned;
    value.payload.signedValue = number;
}

void FreeValue(HostValue& value) {
    if (value.kind == kHostOwnedString) {
        std::free(const_cast<char*>(value.payload.string.text));
    } else if (value.kind == kHostStructure) {
        HostStructureEntry* entries = value.payload.structure.entries;
        for (uint32_t i = 0; i < value.payload.structure.count; ++i) {
            FreeValue(entries[i].value);
            if (entries[i].ownsKey != 0) {
                std::free(const_cast<char*>(entries[i].key));
            }
        }
        std::free(entries);
    }
    std::memset(static_cast<void*>(&value), 0, sizeof value);
}

// A structure of string members, keys in the given (sorted) order.
void SetStructure(HostValue& value, const char* const* keys, const std::string* texts, int count) {
    auto* entries =
        static_cast<HostStructureEntry*>(std::calloc(count, sizeof(HostStructureEntry)));
    for (int i = 0; i < count; ++i) {
        entries[i].key = Copy(keys[i]);
        entries[i].ownsKey = 1;
        SetString(entries[i].value, texts[i]);
    }
    value.kind = kHostStructure;
    value.payload.structure.entries = entries;
    value.payload.structure.count = static_cast<uint32_t>(count);
}

void ReleaseResponse(HostResponse* response) {
    FreeValue(response->result.value);
    std::free(response->result.error);
    std::memset(static_cast<void*>(response), 0, sizeof *response);
}

void Answer(HostResponse* response, uint32_t status) {
    response->status = status;
    response->contentType = "";
    response->cleanup = &ReleaseResponse;
}

std::string Body(const HostRequest* request) {
    return request->body != nullptr
               ? std::string(reinterpret_cast<const char*>(request->body), request->bodyLength)
               : std::string();
}

void Log(int32_t level, const std::string& text) { Api()->Log(Api(), level, text.c_str()); }

void OnEvent(HostEvent* event) {
    auto* self = static_cast<RawPlugin*>(event->context);
    ++self->deliveries;
    self->lastEvent = event->eventName;
}

// A string member of a structure value, or "".
std::string Member(const HostValue& value, const char* key) {
    if (value.kind != kHostStructure) {
        return "";
    }
    for (uint32_t i = 0; i < value.payload.structure.count; ++i) {
        const HostStructureEntry& entry = value.payload.structure.entries[i];
        const HostValue& member = entry.value;
        if (std::strcmp(entry.key, key) == 0 &&
            (member.kind == kHostOwnedString || member.kind == kHostBorrowedString)) {
            return std::string(member.payload.string.text, member.payload.string.length);
        }
    }
    return "";
}

void OnReply(HostEvent* event) {
    auto* self = static_cast<RawPlugin*>(event->context);
    self->replyUuid = Member(event->payload, "uuid");
    self->replyError = Member(event->payload, "error");
    self->replyPayload = Member(event->payload, "payload");
    self->replies.fetch_add(1);
}

void OnTick(void* context) {
    auto* self = static_cast<RawPlugin*>(context);
    ++self->ticks;
    Log(0, "tick");
    HostEvent event{};
    event.eventName = "OnRawTick";
    SetSigned(event.payload, self->ticks);
    Api()->PublishEvent(Api(), &event);
}

void Echo(HostResponse* response, const HostRequest* request) {
    static const char* const keys[] = {"arguments", "body",   "contentType",
                                       "headers",   "method", "url"};
    std::string headers;
    for (uint32_t i = 0; i < request->headerCount; ++i) {
        headers += std::string(request->headers[i].name) + "=" + request->headers[i].value + ";";
    }
    std::string texts[] = {std::to_string(request->argumentCount),
                           Body(request),
                           request->contentType != nullptr ? request->contentType : "(null)",
                           headers,
                           std::to_string(request->method),
                           request->url};
    SetStructure(response->result.value, keys, texts, 6);
    Answer(response, 200);
}

void Schedule(HostResponse* response, const HostRequest* request) {
    std::string url = request->url;
    double milliseconds = std::atof(url.substr(url.rfind('/') + 1).c_str());
    uint64_t id =
        Api()->ScheduleCallback(Api(), "raw.tick", &OnTick, &plugin, milliseconds / 1000.0, 0);
    SetSigned(response->result.value, static_cast<int64_t>(id));
    Answer(response, 200);
}

void Clock(HostResponse* response, const HostRequest*) {
    SetSigned(response->result.value, Platform::SteadyNanoseconds());
    Answer(response, 200);
}

void Wait(HostResponse* response, const HostRequest* request) {
    std::string body = Body(request);
    int limit = body.empty() ? 50 : std::atoi(body.c_str());
    int before = plugin.deliveries;
    int yields = 0;
    Api()->BeginWait(Api(), "raw wait", 0);
    while (plugin.deliveries == before && yields < limit) {
        Api()->Yield(Api());
        ++yields;
    }
    Api()->EndWait(Api());
    SetSigned(response->result.value, yields);
    Answer(response, 200);
}

void WaitOpen(HostResponse* response, const HostRequest*) {
    Api()->BeginWait(Api(), "raw open wait", 0);
    Answer(response, 200);
}

void WaitClose(HostResponse* response, const HostRequest*) {
    Api()->EndWait(Api());
    Answer(response, 200);
}

// The reply's value is passed on only as a string or number; other kinds show as their kind.
std::string ValueText(const HostValue& value) {
    switch (value.kind) {
        case kHostBorrowedString:
        case kHostOwnedString:
            return std::string(value.payload.string.text, value.payload.string.length);
        case kHostSigned:
            return std::to_string(value.payload.signedValue);
        case kHostUnsigned:
            return std::to_string(value.payload.unsignedValue);
        default:
            return "kind " + std::to_string(value.kind);
    }
}

void Request(HostResponse* response, const HostRequest* request) {
    std::string url = Body(request);
    HostRequest out{};
    out.method = 2;
    out.url = url.c_str();
    out.clientHandle = plugin.services->clientHandle;
    HostResponse reply{};
    Api()->Request(Api(), &reply, &out);
    std::string value;
    if (reply.read != nullptr) {
        char buffer[16];
        uint8_t more = 1;
        while (more != 0) {
            uint32_t count = sizeof buffer;
            if (!reply.read(reply.stream, buffer, &count, &more)) {
                value += "<read failed>";
                break;
            }
            value.append(buffer, count);
        }
        reply.release(reply.stream);
    } else if (reply.result.error == nullptr) {
        value = ValueText(reply.result.value);
    }
    static const char* const keys[] = {"error", "status", "value"};
    std::string texts[] = {reply.result.error != nullptr ? reply.result.error : "",
                           std::to_string(reply.status), value};
    if (reply.cleanup != nullptr) {
        reply.cleanup(&reply);
    }
    SetStructure(response->result.value, keys, texts, 3);
    Answer(response, 200);
}

void Call(HostResponse* response, const HostRequest* request) {
    if (!plugin.callsSubscribed) {
        Api()->SubscribeEvent(Api(), "OnServiceProxyUuidEvent", plugin.services->clientHandle,
                              &OnReply, &plugin, 1);
        plugin.callsSubscribed = true;
    }
    std::string body = Body(request);
    size_t dot = body.find('.');
    HostArgumentEntry arguments[4]{};
    SetString(arguments[0].value, body.substr(0, dot));
    SetString(arguments[1].value, dot == std::string::npos ? "" : body.substr(dot + 1));
    arguments[2].value.kind = kHostUnsigned;
    arguments[2].value.payload.unsignedValue = plugin.services->clientHandle;
    SetString(arguments[3].value, "[]");
    HostRequest out{};
    out.method = 6;
    out.url = "/kiv-login/v1/service-proxy-uuid-requests";
    out.arguments = arguments;
    out.argumentCount = 4;
    out.clientHandle = plugin.services->clientHandle;
    int before = plugin.replies.load();
    plugin.replyError.clear();
    plugin.replyPayload.clear();
    HostResponse reply{};
    Api()->Request(Api(), &reply, &out);
    for (HostArgumentEntry& argument : arguments) {
        FreeValue(argument.value);
    }
    std::string error = reply.result.error != nullptr ? reply.result.error : "";
    std::string uuid = error.empty() ? ValueText(reply.result.value) : "";
    if (reply.cleanup != nullptr) {
        reply.cleanup(&reply);
    }
    if (error.empty()) {
        bool waited = false;
        for (int yields = 0; yields < 1000; ++yields) {
            if (plugin.replies.load() != before && plugin.replyUuid == uuid) {
                break;
            }
            if (!waited) {
                Api()->BeginWait(Api(), "raw call", 0);
                waited = true;
            }
            Api()->Yield(Api());
        }
        if (waited) {
            Api()->EndWait(Api());
        }
        error = plugin.replyError;
    }
    static const char* const keys[] = {"error", "payload", "uuid"};
    std::string texts[] = {error, plugin.replyPayload, uuid};
    SetStructure(response->result.value, keys, texts, 3);
    Answer(response, 200);
}

void GetSlots() {
    HostRequest out{};
    out.method = 2;
    out.url = "/kiv-x/v1/slots";
    out.clientHandle = plugin.services->clientHandle;
    HostResponse reply{};
    Api()->Request(Api(), &reply, &out);
    if (reply.cleanup != nullptr) {
        reply.cleanup(&reply);
    }
}

void CallEverySlot() {
    GetSlots();
    HostApi* api = Api();
    const uint32_t handle = plugin.services->clientHandle;
    api->HostFunction1(api, 1, 2);
    HostEvent event{};
    event.eventName = "OnRawEvent";
    SetSigned(event.payload, 1);
    api->PublishEvent(api, &event);
    api->SubscribeEvent(api, "OnRawLate", handle, &OnEvent, &plugin, 0);
    api->UnsubscribeEvent(api, "OnRawEvent", handle);
    api->ScheduleCallback(api, "raw.late", &OnTick, &plugin, 0.0, 0);
    api->Yield(api);
    api->BeginWait(api, "raw late wait", 0);
    api->EndWait(api);
    api->Log(api, 0, "late line");
    GetSlots();
}

void Misbehave(HostResponse* response, const HostRequest* request) {
    std::string body = Body(request);
    if (body == "subscription") {
        Api()->SubscribeEvent(Api(), "OnRawLeftover", plugin.services->clientHandle, &OnEvent,
                              &plugin, 0);
    }
    if (body == "every slot") {
        CallEverySlot();
    }
    plugin.waitAtShutdown = plugin.waitAtShutdown || body == "wait";
    while (body == "spin" && !plugin.stopSpinning.load()) {
    }
    Answer(response, 204);
}

void Publish(HostResponse* response, const HostRequest* request) {
    HostEvent event{};
    event.eventName = "OnRawEvent";
    SetString(event.payload, Body(request));
    Api()->PublishEvent(Api(), &event);
    FreeValue(event.payload);
    Answer(response, 204);
}

bool Initialize(void* self, HostServices* services) {
    auto* raw = static_cast<RawPlugin*>(self);
    raw->services = services;
    Log(0, "raw-test initialising");
    Api()->SubscribeEvent(Api(), "OnRawEvent", services->clientHandle, &OnEvent, raw, 0);
    return true;
}

void Shutdown(void* self) {
    auto* raw = static_cast<RawPlugin*>(self);
    if (raw->services == nullptr) {
        return;  // never initialised: nothing at the host to withdraw
    }
    Api()->UnsubscribeEvent(Api(), "OnRawEvent", raw->services->clientHandle);
    if (raw->callsSubscribed) {
        Api()->UnsubscribeEvent(Api(), "OnServiceProxyUuidEvent", raw->services->clientHandle);
    }
    Log(1, "raw-test shut down");
    if (raw->waitAtShutdown) {
        Api()->BeginWait(Api(), "raw shutdown wait", 0);
    }
}

void MemoryStats(void*, PluginMemoryStats* out) {
    uint64_t counters[7] = {600, 6, 1000, 10, 400, 4, 0};
    std::memcpy(static_cast<void*>(out), counters, sizeof counters);
}

void Define(int index, const char* name, uint32_t method, const char* urlTemplate,
            HostFunctionCallback callback) {
    HostFunctionDescriptor& function = functions[index];
    function = HostFunctionDescriptor{};
    function.entry.next = index + 1 < kFunctionCount ? &functions[index + 1].entry : nullptr;
    function.entry.context = &functions[index];
    function.entry.name = name;
    function.callback = callback;
    function.urlTemplate = urlTemplate;
    function.method = method;
    function.methodName = "";
}

}  // namespace

KIV_EXTERN_C KIV_EXPORT void load_raw_test_plugin(Ostrel::PluginRegistration* registration) {
    if (registration->majorVersion != 18) {
        return;
    }
    plugin.services = nullptr;
    plugin.ticks = 0;
    plugin.deliveries = 0;
    plugin.callsSubscribed = false;
    plugin.waitAtShutdown = false;
    plugin.replies.store(0);
    entryTable = PluginEntryTable{&Initialize, &Shutdown, &MemoryStats};
    Define(0, "GetRawV1Echo", 2, "/raw/v1/echo", &Echo);
    Define(1, "PostRawV1ScheduleByMs", 6, "/raw/v1/schedule/{ms}", &Schedule);
    Define(2, "GetRawV1Clock", 2, "/raw/v1/clock", &Clock);
    Define(3, "PostRawV1Wait", 6, "/raw/v1/wait", &Wait);
    Define(4, "PostRawV1WaitOpen", 6, "/raw/v1/wait-open", &WaitOpen);
    Define(5, "PostRawV1WaitClose", 6, "/raw/v1/wait-close", &WaitClose);
    Define(6, "PostRawV1Request", 6, "/raw/v1/request", &Request);
    Define(7, "PostRawV1Publish", 6, "/raw/v1/publish", &Publish);
    Define(8, "PostRawV1Call", 6, "/raw/v1/call", &Call);
    Define(9, "PostRawV1Misbehave", 6, "/raw/v1/misbehave", &Misbehave);
    Define(10, "GetRawV1EchoAny", 0, "/raw/v1/{anything}", &Echo);
    parameter = HostParameterEntry{nullptr, "ms", "", 8, 0, "", 0};
    location = HostArgumentLocationEntry{nullptr, 2};
    functions[1].entry.parameters = &parameter;
    functions[1].entry.parameterCount = 1;
    functions[1].locations = &location;
    description = ApiDescription{functions, kFunctionCount, nullptr, 0, nullptr, 0};
    registration->majorVersion = 18;
    registration->minorVersion = 0;
    registration->patchVersion = 0;
    registration->entryTable = &entryTable;
    registration->plugin = &plugin;
    registration->shortName = "raw-test";
    registration->apiDescription = &description;
}

// A loader that forgets the API description, for the host's registration checks.
KIV_EXTERN_C KIV_EXPORT void load_raw_test_plugin_incomplete(
    Ostrel::PluginRegistration* registration) {
    load_raw_test_plugin(registration);
    registration->apiDescription = nullptr;
}

// A loader that claims a newer plugin API than any 18.0 core serves.
KIV_EXTERN_C KIV_EXPORT void load_raw_test_plugin_newer(Ostrel::PluginRegistration* registration) {
    load_raw_test_plugin(registration);
    registration->minorVersion = 7;
}
