#include "plugin/app_module.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/api_dispatch.h"
#include "api/function_name.h"
#include "common/assertion.h"
#include "common/format.h"
#include "common/log.h"
#include "common/log_target.h"
#include "common/memory.h"
#include "plugin/internal/module_router.h"
#include "plugin/telemetry_sink.h"

namespace Ostrel {

void ResourceSubscriber::Subscribe(const std::string& /*uri*/) {}
void ResourceSubscriber::Unsubscribe(const std::string& /*uri*/) {}

// Defaulted here, not in the header, because the telemetry pointer needs TelemetrySink complete to
// delete it, and the header only declares it.
AppModuleBase::~AppModuleBase() = default;

void AppModuleBase::Shutdown() {
    // Taken out under the lock and destroyed outside it: a handler's captures may do anything.
    std::unordered_map<std::string, std::shared_ptr<Internal::EventHandler>> handlers;
    std::unordered_map<std::string, std::shared_ptr<VarnHandler>> varn;
    std::unordered_map<std::string, std::shared_ptr<ResourceObserver>> exact;
    std::unordered_map<std::string, std::shared_ptr<ResourceObserver>> wildcard;
    {
        std::unique_lock lock(eventTablesMutex);
        handlers.swap(eventHandlers);
        varn.swap(varnHandlers);
    }
    handlers.clear();
    varn.clear();
    std::unordered_map<std::string, ServiceProxyCompletion> pending;
    std::unordered_map<std::string, PluginServiceProxyResponse> replies;
    {
        std::lock_guard<std::mutex> lock(serviceProxyMutex);
        pending.swap(pendingServiceProxyRequests);
        replies.swap(serviceProxyResponses);
        earlyReplyOrder.clear();
    }
    // The completions die here, uncalled and outside the mutex: a promise that breaks wakes its
    // waiter, which must not find the mutex held.
    pending.clear();
    {
        std::unique_lock lock(eventTablesMutex);
        exact.swap(exactObservers);
        wildcard.swap(wildcardObservers);
    }
}

AppModule::LogLibraryReference::LogLibraryReference() { GetLogApi()->Initialize(); }
AppModule::LogLibraryReference::~LogLibraryReference() { (void)GetLogApi()->Shutdown(); }

AppModule::AppModule() : router(std::make_unique<Internal::ModuleRouter>(this)) {
    entryTable.InitializePlugin = &InitializePlugin;
    entryTable.ShutdownPlugin = &ShutdownPlugin;
    entryTable.GetPluginMemoryStats = &GetPluginMemoryStats;
}

// The members go in reverse order: the router (whose invokers hold copies of the handlers)
// first, the logging reference last, then the tables.
AppModule::~AppModule() = default;

void AppModule::Register(PluginRegistration* record, const char* shortName) {
    if (record == nullptr) {
        Log(kLogError, kLogGroupDbg, "Plugin registration without a registration record");
        return;
    }
    // The record arrives holding the core's version and leaves holding the plugin's, so the core's
    // is copied out before the same three fields are overwritten below.
    const PluginApiVersion own = OwnPluginApiVersion();
    const PluginApiVersion core{
        record->majorVersion, record->minorVersion, record->patchVersion, {}, {}};
    if (!IsPluginApiCompatible(own, core)) {
        FatalFault(kFaultIncompatibleHostApi);
    }
    coreApiVersion = core;
    const std::string name = shortName != nullptr ? shortName : "";
    pluginName = PluginName(name, BackendPluginType());
    typeTags = {"Plugins", "Plugin " + name};
    typeNamePrefix = BuildFunctionName("", name.c_str());
    RegisterCoreTypes(router.get());
    // Runs after the tags and core types are set, since AddRoute hands typeTags on, and before
    // ExportApi, so that the routes it adds are in the exported description.
    RegisterApi();
    router->ExportApi(apiDescription);
    // Every API call runs inside the module's entry count, like events and tasks.
    for (uint32_t i = 0; i < apiDescription.functionCount; ++i) {
        apiDescription.functions[i].callback = &Internal::ModuleApiEntry;
    }

    record->majorVersion = own.major;
    record->minorVersion = own.minor;
    record->patchVersion = own.patch;
    record->entryTable = &entryTable;
    // Converted from AppModule*, the type the entry functions cast back to; a void* made from a
    // derived class's pointer need not hold the same address.
    record->plugin = static_cast<void*>(this);
    record->shortName = pluginName.GetShortName().c_str();
    record->apiDescription = &apiDescription;
}

void AppModule::RegisterCoreTypes(BindingRegistry* target) {
    registry = target;
    if (target != nullptr) {
        Ostrel::RegisterCoreTypes(*target);
    }
}

bool AppModule::Initialize(HostServices* services) {
    if (services == nullptr || services->hostApi == nullptr) {
        Log(kLogError, kLogGroupDbg, "%s: Initialisation without host services",
            pluginName.GetShortName().c_str());
        return false;
    }
    // Stored before the rest of the start-up: HostTable reads it, and until then the forwarding
    // methods do nothing or return 0.
    hostServices = services;
    const LogApi* log = GetLogApi();
    // A target of this name means the redirection is already in place, so the built-in targets,
    // level and groups are left as they are.
    if (log->FindTarget("PluginLogTarget") == nullptr) {
        for (LogTargetApi* builtIn :
             {log->GetStdOutTarget(), log->GetStdErrTarget(), log->GetDebuggerTarget()}) {
            if (builtIn != nullptr) {
                builtIn->Detach(builtIn);
            }
        }
        // Set before Configure, which is given the level read back through GetLevel.
        log->SetLevel(kLogOkay);
        log->SetExcludeGroups(kLogGroupXtr);
        HostApi* api = services->hostApi;  // copied: the record is packed
        logTarget = std::make_unique<PluginLogTarget>(api);
        logTarget->Configure({log->GetLevel(), 0, 0, kDefaultLogTargetFormat});
    }
    const uint32_t handle = services->clientHandle;
    const std::string& name = pluginName.GetShortName();
    const std::string agent =
        Format("OstrelClient/%1 (%2)", FormatPluginApiVersion(coreApiVersion), name);
    SetUpServiceProxy(handle, name, agent);
    // Comes last so that the plugin's start-up work can already call the host, log and use the
    // service proxy.
    return OnInitialize();
}

void AppModule::Shutdown() {
    // Finalizing first: from here on no handler is stored and nothing is subscribed at the host,
    // so the names taken below are all the host holds, whatever subscribes during the calls.
    BeginFinalizing();
    // Names first: the host may not be called while the table is walked and changed.
    std::vector<std::string> names;
    {
        std::shared_lock lock(eventTablesMutex);
        names.reserve(eventHandlers.size());
        for (const auto& entry : eventHandlers) {
            names.push_back(entry.first);
        }
    }
    for (const std::string& name : names) {
        (void)UnsubscribeHostEvent(name.c_str(), clientHandle);
    }
    // Released with the plugin's other memory; a publication on another thread that holds them
    // now leaves them to the destructor.
    if (!keptEventValuesBusy.test_and_set(std::memory_order_acquire)) {
        keptEventValues.clear();
        keptEventValuesBusy.clear(std::memory_order_release);
    }
    AppModuleBase::Shutdown();
}

void AppModule::RegisterApi() {}

bool AppModule::OnInitialize() { return true; }

void AppModule::CallHostRequest(HostResponse* out, const HostRequest* request) {
    // The table is fetched once, so the check and the call use the same pointer even if
    // ShutdownPlugin clears hostServices in between. Without a table or slot, out stays as the
    // caller left it.
    if (HostApi* api = HostTable(); api != nullptr && api->Request != nullptr) {
        api->Request(api, out, request);
    }
}

int32_t AppModule::CallHostFunction1(uint32_t first, uint32_t second) {
    HostApi* api = HostTable();
    return api != nullptr && api->HostFunction1 != nullptr ? api->HostFunction1(api, first, second)
                                                           : 0;
}

void AppModule::PublishEvent(const HostEvent* event) {
    if (HostApi* api = HostTable(); api != nullptr && api->PublishEvent != nullptr) {
        (void)api->PublishEvent(api, event);
    }
}

int32_t AppModule::SubscribeHostEvent(const char* name, uint32_t handle, HostEventCallback callback,
                                      void* context, uint32_t flags) {
    HostApi* api = HostTable();
    return api != nullptr && api->SubscribeEvent != nullptr
               ? api->SubscribeEvent(api, name, handle, callback, context, flags)
               : 0;
}

int32_t AppModule::UnsubscribeHostEvent(const char* name, uint32_t handle) {
    HostApi* api = HostTable();
    return api != nullptr && api->UnsubscribeEvent != nullptr
               ? api->UnsubscribeEvent(api, name, handle)
               : 0;
}

uint64_t AppModule::ScheduleCallback(const char* label, HostTaskCallback callback, void* context,
                                     double delaySeconds, uint32_t reserved) {
    HostApi* api = HostTable();
    return api != nullptr && api->ScheduleCallback != nullptr
               ? api->ScheduleCallback(api, label, callback, context, delaySeconds, reserved)
               : 0;
}

void AppModule::Yield() {
    if (HostApi* api = HostTable(); api != nullptr && api->Yield != nullptr) {
        (void)api->Yield(api);
    }
}

void AppModule::BeginWait(const std::string& label, uint32_t reserved) {
    if (HostApi* api = HostTable(); api != nullptr && api->BeginWait != nullptr) {
        api->BeginWait(api, label.c_str(), reserved);
    }
}

void AppModule::EndWait() {
    if (HostApi* api = HostTable(); api != nullptr && api->EndWait != nullptr) {
        (void)api->EndWait(api);
    }
}

Internal::ModuleEntry::ModuleEntry(AppModule* module) : module_(module) {
    module_->hostCallDepth.fetch_add(1);
}

// fetch_sub returns the count before the decrement, so 1 marks the last call out. With a handler
// waiting inside (1), ShutdownPlugin raises the count to 2, sets the flag and leaves on a 2
// without deleting; the handler later leaves on a 1 and deletes. The flag is read only on a 1,
// because after a higher result another thread may already have deleted the module.
Internal::ModuleEntry::~ModuleEntry() {
    // The flag is set before ShutdownPlugin's own entry ends, so the last call out sees it.
    if (module_->hostCallDepth.fetch_sub(1) == 1 && module_->deletePending.load()) {
        delete module_;
    }
}

void Internal::ModuleApiEntry(HostResponse* response, const HostRequest* request) {
    const auto* context =
        request != nullptr ? static_cast<const FunctionContext*>(request->context) : nullptr;
    if (context == nullptr || context->router == nullptr) {
        ApiFunctionEntry(response, request);
        return;
    }
    // The cast relies on the router being the ModuleRouter that AppModule's constructor made. The
    // entry must enclose the call below, and nothing may use the module or its router after it
    // ends, since its end can delete both.
    ModuleEntry entry(static_cast<ModuleRouter*>(context->router)->module);
    ApiFunctionEntry(response, request);
}

bool InitializePlugin(void* plugin, HostServices* services) {
    if (plugin == nullptr) {
        return false;
    }
    auto* module = static_cast<AppModule*>(plugin);
    Internal::ModuleEntry entry(module);
    try {
        return module->Initialize(services);
    } catch (...) {
        Internal::ReportDroppedException("InitializePlugin", "");
        return false;
    }
}

void ShutdownPlugin(void* plugin) {
    if (plugin == nullptr) {
        return;
    }
    auto* module = static_cast<AppModule*>(plugin);
    Internal::ModuleEntry entry(module);
    module->BeginFinalizing();
    try {
        module->Shutdown();
    } catch (...) {
        Internal::ReportDroppedException("ShutdownPlugin", "");
    }
    // From here on the module makes no host call: a handler still running inside it (one that
    // waited while the host shut it down) finds the host gone. The log target goes with the
    // module: the host may have shut it down from inside one of the target's own writes.
    module->hostServices = nullptr;
    if (module->logTarget != nullptr) {
        module->logTarget->ForgetHost();
    }
    // Deleted when the entry ends, or later by the last handler still waiting inside.
    module->deletePending.store(true);
}

void GetPluginMemoryStats(void* /*plugin*/, PluginMemoryStats* out) {
    if (out == nullptr) {
        return;
    }
    // GetAllocationCounters is given no plugin, so the plugin argument plays no part in the
    // figures.
    uint64_t counters[kAllocationCounterCount];
    GetAllocationCounters(counters);
    out->peakBytes = counters[kPeakBytes];
    out->peakCount = counters[kPeakCount];
    out->bytesAllocated = counters[kBytesAllocated];
    out->allocations = counters[kAllocations];
    out->bytesFreed = counters[kBytesFreed];
    out->frees = counters[kFrees];
    out->reserved = 0;
}

}  // namespace Ostrel
