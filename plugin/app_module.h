#pragma once

// The base class of every plugin. A plugin library derives one class from AppModule, overrides
// RegisterApi (its types and routes) and OnInitialize (its start-up work), and exports one
// loader that makes the object and registers it (see plugin/plugin_loader.h):
//
//   class GreeterPlugin final : public AppModule {
//       void RegisterApi() override {
//           AddRoute<HttpMethod::Get>("/greeter/v1/hello", [] { return TypedCallResult<bool>(true);
//           });
//       }
//       bool OnInitialize() override {
//           ObserveResource<bool>("/kiv-platform-config/v1/namespaces/Greeter/Enabled",
//                                 [this](const ResourceUpdate<bool>& update) { ... });
//           return true;
//       }
//   };
//   KIV_EXTERN_C KIV_EXPORT void load_greeter(PluginRegistration* record) {
//       LoadPlugin<GreeterPlugin>(record, "greeter");
//   }
//
// Life cycle: constructed and registered by the loader (Register: version check, names, core
// types, RegisterApi, API export, the record written back); started by the host's
// InitializePlugin (Initialize: log redirection, user agent, service-proxy set-up,
// OnInitialize); driven by host calls only; stopped by ShutdownPlugin (finalizing, Shutdown,
// then the object is deleted).
//
// Threads: the plugin has none. Everything runs on the host thread that calls in: API calls,
// event deliveries and task callbacks, and the host may call in on several threads at once (a
// service-proxy reply arrives on whatever thread delivers it). The event-handler, observer,
// subscription-count and backend-message tables share one reader-writer lock, the service-proxy
// tables and the task table each have their own mutex; none is held while the host or a handler
// is called. While a handler waits (Await, or a streamed read yielding), the host runs other
// work of the plugin on the same thread, so the plugin's state may change under a waiting
// handler.
//
// Failures are values: every outgoing call returns MaybeType<Failure, T>. Nothing thrown ever
// crosses back into the host: each host callback catches and drops.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "abi/host_boundary.h"
#include "api/api_router.h"
#include "api/call_result.h"
#include "api/function_builder.h"
#include "api/http_method.h"
#include "api/response_encoding.h"
#include "api/route_registration.h"
#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"
#include "binding/types/binding_registry.h"
#include "binding/types/static_type.h"
#include "binding/value/binding_property.h"
#include "common/plugin_log_target.h"
#include "plugin/core_types.h"
#include "plugin/internal/module_entry.h"
#include "plugin/plugin_api_version.h"
#include "plugin/plugin_name.h"
#include "plugin/steady_clock.h"

namespace Ostrel {

class AppModule;
class TelemetrySink;

// A task waiting for its host callback. It stays at one address (the callback's context) from
// scheduling until it has run.
struct ScheduledTask {
    AppModule* owner = nullptr;
    uint64_t id = 0;
    std::function<void()> task;
};

// What an observer of a resource receives: the change as delivered, its data converted to T (T's
// default for a Delete).
template <typename T>
struct ResourceUpdate {
    std::string uri;
    PluginResourceEventType eventType = PluginResourceEventType::Create;
    T value{};
};

using ResourceObserver = std::function<void(const PluginResourceEvent&)>;
using VarnHandler = std::function<void(const PluginVarnEvent&)>;
// Called once with the reply of a service-proxy call, outside the service-proxy mutex, on the
// thread that delivered the reply or recorded the call: it schedules a task or fulfils a
// promise, and never waits.
using ServiceProxyCompletion = std::function<void(const PluginServiceProxyResponse&)>;
using StringMap = std::unordered_map<std::string, std::string>;

// The most a streamed body may hold. It is kept whole until it is parsed, and the parsed tree
// takes a few times more, so a peer that says "more follows" for ever would otherwise exhaust a
// 32-bit plugin's address space. The largest bodies read here, game-data tables, are a few MiB.
inline constexpr uint32_t kMaxStreamedBodyBytes = 64u << 20;

// The most replies kept for uuid requests still in flight, however many are (see
// serviceProxyResponses).
inline constexpr uint32_t kMaxEarlyServiceProxyReplies = 64;

namespace Internal {

// One stored host-event handler. Handlers of every payload type share the table, so each
// remembers its payload type and a delivery for another type finds none.
struct EventHandler {
    explicit EventHandler(const StaticTypeRecord* type) : payloadType(type) {}
    virtual ~EventHandler() = default;
    const StaticTypeRecord* payloadType;
};

template <typename T>
struct TypedEventHandler final : EventHandler {
    explicit TypedEventHandler(std::function<void(const T&)> handler)
        : EventHandler(StaticType<T>::Get()), call(std::move(handler)) {}
    std::function<void(const T&)> call;
};

}  // namespace Internal

// Receives resource subscriptions; its own versions do nothing. Never deleted through this
// interface.
class ResourceSubscriber {
public:
    virtual void Subscribe(const std::string& uri);
    virtual void Unsubscribe(const std::string& uri);

protected:
    ResourceSubscriber() = default;
    ~ResourceSubscriber() = default;

    // The registry observers convert updates with; set at initialisation.
    BindingRegistry* resourceRegistry = nullptr;
};

// The tables every plugin keeps.
class AppModuleBase : public ResourceSubscriber {
public:
    AppModuleBase() = default;
    AppModuleBase(const AppModuleBase&) = delete;
    AppModuleBase& operator=(const AppModuleBase&) = delete;
    virtual ~AppModuleBase();

    // Drops every handler, observer and pending service-proxy call; the completions dropped are
    // never called. AppModule's version withdraws the host subscriptions first. Subscription
    // counts, server class names and scheduled tasks are left for the destructor.
    virtual void Shutdown();

    // From here on new service-proxy calls fail with "Finalizing".
    void BeginFinalizing() { finalizing.store(1); }
    [[nodiscard]] bool IsFinalizing() const { return finalizing.load() != 0; }

protected:
    // The entries handed out by the lookups below stay alive while they run, whatever the table
    // does meanwhile. Lookups take eventTablesMutex shared, changes exclusively.
    [[nodiscard]] std::shared_ptr<Internal::EventHandler> FindEventHandler(const char* name) const;
    [[nodiscard]] std::shared_ptr<VarnHandler> FindVarnHandler(const std::string& typeName) const;
    // Stores the handler under the name; the one it replaces is released outside the lock.
    // Refused (false) once finalizing: shutdown has taken the names it withdraws at the host.
    [[nodiscard]] bool StoreEventHandler(const char* name,
                                         std::shared_ptr<Internal::EventHandler> handler);

    std::unordered_map<std::string, std::shared_ptr<ResourceObserver>> exactObservers;
    std::unordered_map<std::string, std::shared_ptr<ResourceObserver>> wildcardObservers;
    // Outgoing requests go through it; set to the module itself at initialisation.
    AppModule* requester = nullptr;
    // The plugin's registry, which is its router.
    BindingRegistry* registry = nullptr;
    uint32_t clientHandle = 0;
    std::string moduleName;
    std::string userAgent;
    std::unique_ptr<TelemetrySink> telemetry;
    // Registered type name -> server class name, for the "__class" tagging of session invokes.
    std::unordered_map<std::string, std::string> serverClassNames;
    // Shared so that a handler stays alive while it runs, even when it replaces itself.
    std::unordered_map<std::string, std::shared_ptr<Internal::EventHandler>> eventHandlers;
    std::unordered_map<std::string, uint32_t> subscriptionCounts;
    // Per resource event name: whether the host holds its subscription, and whether a call is
    // bringing the host in line with the name's count right now (see AppModule::Subscribe).
    struct HostSubscription {
        bool held = false;
        bool settling = false;
    };
    std::unordered_map<std::string, HostSubscription> hostSubscriptions;
    std::unordered_map<std::string, std::shared_ptr<VarnHandler>> varnHandlers;
    // Guards the observer, event-handler, subscription and backend-message tables above.
    mutable std::shared_mutex eventTablesMutex;
    // Calls waiting for their reply, by uuid.
    std::unordered_map<std::string, ServiceProxyCompletion> pendingServiceProxyRequests;
    // Replies that came while uuid requests were still out, for the host may deliver a reply
    // before the uuid it belongs to. Kept only while such requests are in flight, at most one
    // per request (the oldest goes first); any other reply nobody waits for is dropped.
    std::unordered_map<std::string, PluginServiceProxyResponse> serviceProxyResponses;
    std::vector<std::string> earlyReplyOrder;  // the keys above, oldest first
    uint32_t uuidRequestsInFlight = 0;
    std::mutex serviceProxyMutex;  // guards the tables above; not recursive
    std::unordered_map<uint64_t, ScheduledTask> scheduledTasks;
    uint64_t nextTaskId = 1;
    std::mutex taskMutex;  // guards scheduledTasks and nextTaskId
    // Atomic, like hostServices: a shutdown on one host thread may overlap a call on another.
    std::atomic<uint8_t> finalizing{0};
};

class AppModule : public AppModuleBase {
public:
    AppModule();
    ~AppModule() override;

    // Registration, by the loader, once: checks the core's version in words 0 to 2 of the record
    // (an incompatible core ends the process with "KSQ-EECF0606"), names the plugin, registers
    // the core types, calls RegisterApi, exports the API and writes the record back.
    void Register(PluginRegistration* record, const char* shortName);
    // Stores the registry and registers the core types and events in it.
    void RegisterCoreTypes(BindingRegistry* target);
    // The host's InitializePlugin; the result is OnInitialize's.
    bool Initialize(HostServices* services);

    [[nodiscard]] ApiRouter* GetApiRouter() const { return router.get(); }
    [[nodiscard]] const PluginName& GetPluginName() const { return pluginName; }
    [[nodiscard]] const PluginEntryTable* GetEntryTable() const { return &entryTable; }

    // Routes, tagged with the plugin's tags: a function object, or an object and one of its
    // member functions.
    template <HttpMethod M, typename F>
    FunctionBuilder AddRoute(const char* path, F&& handler) {
        return Api{router.get(), &typeTags}.AddRoute<M>(path, std::forward<F>(handler));
    }
    template <HttpMethod M, typename Object, typename R, typename... A>
    FunctionBuilder AddRoute(const char* path, Object* object, R (Object::*member)(A...)) {
        return AddRoute<M>(path, [object, member](A... arguments) -> R {
            return (object->*member)(std::forward<A>(arguments)...);
        });
    }

    // Resource subscriptions: one host subscription per event name, however many URIs share it.
    // The host is called outside the lock, so calls on other threads, or re-entering through an
    // event the host delivers meanwhile, may change the name's count during the call: the caller
    // that found the host out of line with the count keeps calling until both agree, and the
    // others only change the count. Once finalizing nothing new is subscribed at the host.
    void Subscribe(const std::string& uri) override;
    void Unsubscribe(const std::string& uri) override;
    // Begins finalizing, withdraws every subscription at the host, then clears the tables.
    void Shutdown() override;

    // The host interface: each forwards to one HostApi slot, with the table first. Before
    // initialisation there is no table and they do nothing (results 0).
    virtual void CallHostRequest(HostResponse* out, const HostRequest* request);
    virtual int32_t CallHostFunction1(uint32_t first, uint32_t second);
    virtual void PublishEvent(const HostEvent* event);
    virtual int32_t SubscribeHostEvent(const char* name, uint32_t handle,
                                       HostEventCallback callback, void* context, uint32_t flags);
    virtual int32_t UnsubscribeHostEvent(const char* name, uint32_t handle);
    virtual uint64_t ScheduleCallback(const char* label, HostTaskCallback callback, void* context,
                                      double delaySeconds, uint32_t reserved);
    virtual void Yield();
    virtual void BeginWait(const std::string& label, uint32_t reserved);
    virtual void EndWait();

    // Extension points: the plugin's types and routes, and its start-up work.
    virtual void RegisterApi();
    virtual bool OnInitialize();

    // Host events. The handler is stored before the name is subscribed at the host, so an event
    // delivered during the subscription finds it; a second call replaces it and subscribes
    // again. Returns the host's result; once finalizing nothing is stored or subscribed (0).
    template <typename T>
    int32_t RegisterEventHandler(const char* eventName, std::function<void(const T&)> handler,
                                 uint32_t flags);
    // The plain callback the host calls per delivered event: the context is the module. An
    // event without a handler, or whose payload does not convert to T, is dropped.
    template <typename T>
    static void OnHostEvent(HostEvent* event);

    // Hands one resource change to the observer of its exact URI (a leading "/" added when
    // missing), then to every matching pattern observer.
    void DispatchJsonApiEvent(const PluginResourceEvent& event);
    // Publishes a change under its specific event name, then under `name` when that differs.
    MaybeType<Failure, void> SendEvent(const char* name, const PluginResourceEvent* event,
                                       uint32_t word);
    // The same for the value of a change of the resource at uri, already built: both names get
    // the one payload made from it.
    MaybeType<Failure, void> PublishEventValue(const char* name, const std::string& uri,
                                               const BindingProperty& value, uint32_t word);
    // For a second change whose data holds the first one's data: the first is published with
    // its payload kept in `kept` (empty when nothing went out; the caller frees it with
    // FreeHostValue, after the second); the second's value holds an empty member, `placeholder`,
    // where that data goes, and its payload borrows the kept payload's records of it.
    MaybeType<Failure, void> PublishEventValueKept(const char* name, const std::string& uri,
                                                   const BindingProperty& value, uint32_t word,
                                                   HostValue& kept);
    MaybeType<Failure, void> PublishEventValueBorrowing(const char* name, const std::string& uri,
                                                        const BindingProperty& value, uint32_t word,
                                                        const BindingProperty& placeholder,
                                                        const HostValue& kept);
    // A payload already made, under the URI's event name and then `name` when that differs; the
    // host takes what it needs during the calls.
    void PublishPayload(const char* name, const std::string& uri, const HostValue& payload,
                        uint32_t word);
    // The value of a change: {uri, event type, data converted through its caster}.
    template <typename T>
    [[nodiscard]] BindingResult MakeJsonApiEventValue(PluginResourceEventType type,
                                                      const std::string& uri, const T& value);
    // A change of one of the plugin's resources with the value converted through its caster;
    // nothing is sent when it does not convert.
    template <typename T>
    void SendJsonApiEvent(PluginResourceEventType type, const std::string& uri, const T& value);
    // The same for a registered structure, its event's value rewritten in the one kept for the
    // type (see keptEventValues).
    void SendStructEvent(PluginResourceEventType type, const std::string& uri, const void* native,
                         const BindingTypeDescriptor* descriptor);
    template <typename T>
    void SendJsonApiEvent(const std::string& uri, const T& value) {
        SendJsonApiEvent(PluginResourceEventType::Update, uri, value);
    }
    void SendResourceDeleted(const std::string& uri);

    // Follows a resource of another plugin: stores the observer (a URI with "*" is a pattern),
    // subscribes its event name, and for an exact URI reads the current state at once, handing it
    // over as a Create. Updates whose data do not convert to T are dropped.
    template <typename T>
    void ObserveResource(const std::string& uri,
                         std::function<void(const ResourceUpdate<T>&)> handler);
    void UnobserveResource(const std::string& uri);

    // Backend messages of one type, each handled later in a task with a copy of the message. The
    // typed form converts the body to R first and drops a message that does not convert.
    void SubscribeVarnEvent(const std::string& typeName, VarnHandler handler);
    template <typename R>
    void SubscribeVarnEvent(const std::string& typeName, std::function<void(const R&)> handler);
    void OnVarnEvent(const PluginVarnEvent& message);
    void RunVarnHandler(const PluginVarnEvent& message);

    // Runs the task once, on a host callback, after the deadline; ids start at 1 and are never
    // reused. Returns the host's result. An empty task is refused (0, nothing scheduled).
    uint64_t ScheduleTask(const std::string& label, const std::function<void()>& task,
                          SteadyClock::time_point deadline);
    static void ScheduledTaskCallback(void* context);
    static void RunScheduledTask(ScheduledTask* record);

    // Requests to other plugins through the host. Arguments are strings, unsigned 32-bit
    // integers, lists of strings or values, and maps of strings, in order.
    MaybeType<Failure, void> SendRequest(HostResponse* response, HttpMethod method,
                                         const std::string& url);
    template <typename... Args>
    MaybeType<Failure, void> SendRequestWithArgs(HostResponse* response, HttpMethod method,
                                                 const std::string& url, const Args&... arguments);
    // The body read as T.
    template <typename T, typename... Args>
    MaybeType<Failure, T> Request(HttpMethod method, const std::string& url,
                                  const Args&... arguments);
    // The body is not read.
    template <typename... Args>
    MaybeType<Failure, void> RequestNoResult(HttpMethod method, const std::string& url,
                                             const Args&... arguments);
    // Collects a streamed body, yielding between short reads while more data follows, and
    // parses it as JSON; the stream is released once. A body that grows past
    // kMaxStreamedBodyBytes, or whose reads bring too little for their number or for the time
    // they take (plugin/internal/stream_read_limits.h), fails like a failed read.
    BindingResult ReadStream(HostResponse* response);
    // One bracketed yield: "Wait: yield". A shutdown inside the yield leaves the wait to the
    // host: after it the module calls the host no more.
    void YieldOnce();

    // Service-proxy calls: posted to the login plugin, answered later by a reply event. The
    // arguments are a list of strings, a list of signed 64-bit integers or a value, sent as
    // compact JSON. Returns the error text, empty when the call is pending; the completion is
    // dropped uncalled on error.
    template <typename Args>
    [[nodiscard]] std::string SubmitServiceProxyRequest(const std::string& service,
                                                        const std::string& method,
                                                        const Args& arguments,
                                                        ServiceProxyCompletion completion);
    // The callback runs later in a task labelled "service.method", with the reply's result or
    // the submit error.
    template <typename T, typename Args>
    void CallServiceProxy(const std::string& service, const std::string& method,
                          const Args& arguments,
                          std::function<void(MaybeType<Failure, T>)> callback);
    // The future holds the reply's result, or the submit error at once.
    template <typename T, typename Args>
    std::future<MaybeType<Failure, T>> CallServiceProxyAsync(const std::string& service,
                                                             const std::string& method,
                                                             const Args& arguments);
    template <typename T, typename Args>
    MaybeType<Failure, T> CallServiceProxyAndAwait(const std::string& service,
                                                   const std::string& method,
                                                   const Args& arguments) {
        return Await(CallServiceProxyAsync<T>(service, method, arguments));
    }
    void OnServiceProxyUuidEvent(const PluginServiceProxyResponse& reply);
    void OnServiceProxyMethodEvent(const PluginServiceProxyResponse& reply);
    void OnServiceProxyAsyncEvent(const PluginServiceProxyResponse& reply);
    void SetUpServiceProxy(uint32_t handle, const std::string& name, const std::string& agent);

    // Waits for a future without blocking the host: polls it, and while it is not ready yields
    // inside one "Wait: future<...>" bracket. A ready future makes no host call. Once the module
    // is finalizing the wait makes no further host call: a future found ready gives its value,
    // one that is not (or whose completion the shutdown dropped) ends it with "Finalizing".
    template <typename T>
    MaybeType<Failure, T> Await(std::future<MaybeType<Failure, T>> future);

    // Session invoke: the parameters as a value tagged with "__class" server class names, posted
    // to the login plugin. The future is always ready.
    template <typename P>
    std::future<MaybeType<Failure, void>> InvokeVarnAsync(const std::string& destination,
                                                          const std::string& method,
                                                          const P& parameters);
    template <typename P>
    MaybeType<Failure, void> InvokeVarnAndAwait(const std::string& destination,
                                                const std::string& method, const P& parameters) {
        return Await(InvokeVarnAsync(destination, method, parameters));
    }
    void AddServerClassNames(BindingProperty& value, const BindingTypeReference& type);
    void AddServerClassNamesToFields(BindingProperty& value, const BindingTypeDescriptor* type);

    [[nodiscard]] TelemetrySink* GetTelemetry() const { return telemetry.get(); }

protected:
    // Takes a reference on the logging library for the module's life.
    struct LogLibraryReference {
        LogLibraryReference();
        ~LogLibraryReference();
        LogLibraryReference(const LogLibraryReference&) = delete;
        LogLibraryReference& operator=(const LogLibraryReference&) = delete;
    };

    LogLibraryReference logLibraryReference;
    PluginApiVersion coreApiVersion;
    std::unique_ptr<PluginLogTarget> logTarget;
    PluginName pluginName;
    std::string typeNamePrefix;
    std::vector<std::string> typeTags;
    std::unique_ptr<ApiRouter> router;
    // Read by every host call, from whichever thread makes it; cleared by ShutdownPlugin.
    std::atomic<HostServices*> hostServices{nullptr};
    PluginEntryTable entryTable{};
    ApiDescription apiDescription{};

private:
    friend class Internal::ModuleEntry;
    friend void ShutdownPlugin(void* plugin);

    [[nodiscard]] HostApi* HostTable() const {
        HostServices* services = hostServices.load();
        return services != nullptr ? services->hostApi : nullptr;
    }
    template <typename T>
    void DeliverHostEvent(const HostEvent& event);
    template <typename T>
    void ResourceUpdateHandler(const PluginResourceEvent& event,
                               const std::function<void(const ResourceUpdate<T>&)>& handler);
    MaybeType<Failure, void> SendPreparedRequest(HostResponse* response, HttpMethod method,
                                                 const std::string& url,
                                                 const HostArgumentEntry* arguments,
                                                 uint32_t count);
    [[nodiscard]] std::string SubmitSerializedServiceProxyRequest(
        const std::string& service, const std::string& method, const std::string& arguments,
        ServiceProxyCompletion completion);
    // Keeps a reply that may have come before its uuid, or drops it; under serviceProxyMutex.
    // The keys of what was dropped are added to dropped, for the log lines.
    void KeepEarlyReply(const PluginServiceProxyResponse& reply, std::vector<std::string>& dropped);
    // Takes the early reply of the key out of the table; under serviceProxyMutex.
    [[nodiscard]] bool TakeEarlyReply(const std::string& key, PluginServiceProxyResponse& reply);
    void LogDroppedReplies(const std::vector<std::string>& keys);
    void CompleteServiceProxyCall(const std::string& key, const ServiceProxyCompletion& completion,
                                  const PluginServiceProxyResponse& reply);
    // Whether the name's host subscription disagrees with its count and nobody is settling it;
    // if so the caller now settles it. Under eventTablesMutex.
    [[nodiscard]] bool ClaimSettling(const std::string& name);
    // Subscribes or withdraws the name at the host until the host agrees with the count.
    void SettleSubscription(const std::string& name);

    // The last event value published for each structure type whose members hold no elements or
    // members of their own: the next one of the type writes its members in place, where a new tree
    // would lay out, fill and tear down every member again. One publication holds them at a time
    // (keptEventValuesBusy); another one meanwhile, on another thread or from within the host's
    // call, builds a tree of its own.
    struct KeptEventValue {
        const BindingTypeDescriptor* type = nullptr;
        BindingProperty value;
    };
    std::vector<std::unique_ptr<KeptEventValue>> keptEventValues;
    std::atomic_flag keptEventValuesBusy;

    // Host calls running inside the module, and whether ShutdownPlugin left the deletion to
    // the last of them (see plugin/internal/module_entry.h).
    std::atomic<uint32_t> hostCallDepth{0};
    std::atomic<bool> deletePending{false};
};

// The entry table's functions; the plugin object is the AppModule the loader registered.
bool InitializePlugin(void* plugin, HostServices* services);
void ShutdownPlugin(void* plugin);
void GetPluginMemoryStats(void* plugin, PluginMemoryStats* out);

}  // namespace Ostrel

#include "plugin/internal/event_templates.h"
#include "plugin/internal/request_templates.h"
#include "plugin/internal/service_proxy_templates.h"
