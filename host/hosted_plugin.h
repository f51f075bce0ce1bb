#pragma once

// One plugin library loaded into the simulated host, from its registration to its unloading.
// Made by SimulatedHost::Load; owned by the host and alive as long as it is, so pointers to it
// stay valid after shutdown and unloading (only the plugin's own object is gone then).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "abi/host_boundary.h"
#include "binding/failure/maybe_type.h"
#include "host/front_end.h"
#include "host/virtual_clock.h"

namespace Ostrel::Host {

class SimulatedHost;
namespace Internal {
struct Connection;
class HostSlots;
}  // namespace Internal

struct CoreVersion {
    uint32_t major = 18;
    uint32_t minor = 0;
    uint32_t patch = 0;
};

// "18.0.0".
[[nodiscard]] std::string FormatVersion(const CoreVersion& version);

enum class PluginState : uint8_t {
    Registered,  // the loader returned; InitializePlugin not yet called
    Running,     // InitializePlugin called
    ShutDown,    // ShutdownPlugin returned: the plugin object is gone
    Unloaded,    // the library is closed
};

// One function of the exported API description, read when the plugin registered.
struct ExportedFunction {
    std::string name;
    std::string urlTemplate;
    uint32_t method = 0;  // 0 for any
    std::string methodName;
    std::vector<std::string> parameters;  // names, in order
    std::vector<uint32_t> locations;      // one per parameter, 0 for any
    const HostFunctionDescriptor* descriptor = nullptr;
};

// What shutting a plugin down left behind.
struct ShutdownReport {
    // Names the plugin withdrew itself during ShutdownPlugin, in order.
    std::vector<std::string> unsubscribed;
    // Subscriptions it left, which the host dropped: each is a fault.
    std::vector<std::string> leftSubscribed;
    // The waits open when the host shut the plugin down from inside them: they end with
    // "Finalizing", left open, as the plugin may call the host no more. Any other wait still
    // open is a fault, and is not listed here.
    std::vector<std::string> endedByShutdown;
    // Dropped by the host: callbacks still scheduled, events not yet delivered, queued calls.
    size_t droppedCallbacks = 0;
    size_t droppedDeliveries = 0;
    size_t droppedCalls = 0;
};

class HostedPlugin {
public:
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    [[nodiscard]] uint32_t ClientHandle() const { return clientHandle_; }
    [[nodiscard]] const std::string& ShortName() const { return shortName_; }
    [[nodiscard]] const std::string& LibraryPath() const { return path_; }
    // The plugin API version the plugin wrote back at registration.
    [[nodiscard]] const CoreVersion& PluginVersion() const { return pluginVersion_; }
    [[nodiscard]] PluginState State() const;

    // The exported API description.
    [[nodiscard]] const std::vector<ExportedFunction>& Functions() const { return functions_; }
    [[nodiscard]] const std::vector<std::string>& TypeNames() const { return typeNames_; }
    [[nodiscard]] const std::vector<std::string>& EventNames() const { return eventNames_; }
    // The function the host routes a call to: method (or any) and template must match; of
    // several, the one with the most literal segments. Null when none does.
    [[nodiscard]] const ExportedFunction* FindFunction(Method method, const std::string& url,
                                                       const std::string& methodName = {}) const;

    // InitializePlugin with the HostServices this plugin keeps; its result.
    [[nodiscard]] bool Initialize();
    [[nodiscard]] PluginMemoryStats MemoryStats();
    // ShutdownPlugin, then the plugin's pending callbacks, deliveries and queued calls are
    // dropped; a subscription or a wait it left is a fault (see ShutdownReport). Refused while
    // the plugin has a wait open, and before it ran.
    [[nodiscard]] MaybeType<Failure, ShutdownReport> Shutdown();
    // Closes the library after shutdown; a plugin never initialised is first released through
    // ShutdownPlugin. Fails when the system refuses or the library stays mapped.
    [[nodiscard]] MaybeType<Failure, void> Unload();

    // A front-end call, as the host makes it: through the function's exported callback with a
    // packed HostRequest; the response is decoded and then released through its cleanup. A
    // handler that waits runs the host's yields inside this call.
    FrontEndResponse Call(const FrontEndRequest& request);
    FrontEndResponse Call(Method method, const std::string& url, const std::string& body = {});
    // The same call as pending work: it runs on a yield or a run of the host, after the delay.
    void QueueCall(FrontEndRequest request, Duration delay = Duration::zero(),
                   std::function<void(const FrontEndResponse&)> done = {});

    // The labels of the waits open now, on every thread, in the order they were opened.
    [[nodiscard]] std::vector<std::string> OpenWaits() const;

private:
    friend class SimulatedHost;
    friend class Internal::HostSlots;

    // The exported loader of a plugin library.
    using Loader = void (*)(PluginRegistration* registration);

    HostedPlugin(SimulatedHost& host, uint32_t clientHandle, std::string path, void* library);
    MaybeType<Failure, void> Register(Loader loader, const CoreVersion& core);
    void ReadApiDescription(const ApiDescription& api);
    // The shutdown itself, without the open-wait check (the idle cap may force it).
    ShutdownReport ShutdownNow();
    // The waits open on the calling thread: each host thread has its own nesting of waits.
    // Under the host's mutex.
    uint32_t WaitDepth() const;
    void OpenWait(std::string label);
    // Closes the calling thread's innermost wait and gives its label; false when it has none.
    [[nodiscard]] bool CloseWait(std::string& label);
    // The label of the calling thread's innermost wait, or "".
    [[nodiscard]] std::string InnermostWait() const;

    SimulatedHost& host_;
    uint32_t clientHandle_;
    std::string path_;
    void* library_;
    std::unique_ptr<Internal::Connection> connection_;
    PluginRegistration registration_{};
    std::string shortName_;
    CoreVersion pluginVersion_;
    std::vector<ExportedFunction> functions_;
    std::vector<std::string> typeNames_;
    std::vector<std::string> eventNames_;
    struct Wait {
        std::thread::id thread;
        uint64_t order = 0;
        std::string label;
    };

    // Guarded by the host's mutex.
    PluginState state_ = PluginState::Registered;
    std::vector<Wait> waits_;  // in the order they were opened
    uint64_t waitsOpened_ = 0;
    bool shuttingDown_ = false;
    std::vector<std::string> unsubscribedDuringShutdown_;
};

}  // namespace Ostrel::Host
