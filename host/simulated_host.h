#pragma once

// The simulated host: it plays the host's side of the plugin boundary for tests and the demo.
//
// It loads plugin libraries by path (HostedPlugin), hands each its own HostServices and HostApi
// table, and answers the ten HostApi slots:
//   Request           routed to the simulated peers (see Peers())
//   HostFunction1     recorded, answers 0
//   PublishEvent      name and payload copied and recorded, then delivered to the subscribers
//                     of that exact name: queued as pending work by default, at once when the
//                     delivery mode says so
//   SubscribeEvent    a table keyed by (name, client handle); a repeat replaces the entry
//   UnsubscribeEvent  removes the entry
//   ScheduleCallback  the label copied, the callback queued at now + delay; never run inside
//                     the call; answers an id from 1
//   Yield             runs the work that is due, in order; when nothing is, moves the clock to
//                     the next pending item, or by the idle step when nothing is pending
//   BeginWait/EndWait a stack of labels per plugin and host thread; an EndWait without a wait
//                     on its thread is a fault
//   Log               recorded with its level
// Every call across the boundary goes into the transcript. Nothing here throws into a plugin.
//
// Life of a plugin: Load (the loader registers it), Initialize, Shutdown, Unload. The host holds
// the plugin object until ShutdownPlugin, the one call that releases it, so a plugin unloaded
// (or left to the host's end) without ever being initialised is shut down first.
//
// Time is virtual (VirtualClock): it moves only through RunUntilIdle, Advance and idle yields,
// and the loaded plugins read it as their clocks. Work runs in the order of its due time, then
// of its queuing.
//
// Stuck waits: a plugin that yields again and again with nothing pending is waiting for
// something that will never come. After idleYieldCap such yields in a row the host records a
// fault and acts as idleCapAction says; should the plugin go on yielding for as many again, the
// process ends with a message, so a test fails instead of hanging. A plugin that neither
// returns nor calls the host (it spins, or deadlocks on itself) is caught by the silence cap:
// when a call into a plugin is in progress and no crossing at all has come for silenceCap of
// real time, the process ends with a message too. A yield that runs nothing counts as no
// crossing: a plugin waiting for a host thread that hangs inside it is caught as well.
//
// Strict about what a real host would punish: after ShutdownPlugin returns, a plugin must have
// withdrawn every subscription and closed every wait, and it may call no slot any more (nor
// read a stream), only the cleanup and release callbacks of the responses it still holds. Each
// breach is a fault. Two things are not, and are named in the transcript instead: the waits
// that were open when the host shut the plugin down from inside them (they end with
// "Finalizing", unclosed, since the plugin may no longer call EndWait), and the callbacks
// still scheduled, which the host drops (it has no slot to withdraw one).
//
// Host modes for the paths a real host may take while a plugin is inside one of its slots
// (InsideSlot, ShutDownInside, DeliverInside): shutting the plugin down from inside the call,
// or delivering an event during it, before the slot answers.
//
// Threads: plugin calls may come from several threads (a test may deliver from a second
// thread, see RunOnThread and RunTogether); the host's tables are guarded, and no lock is held
// while the host calls into a plugin.
//
// A test, in outline:
//     SimulatedHost host;
//     host.Peers().PutResource("/kiv-login/v1/session", session);
//     host.Backend().Add("loot.getThing", ServiceReply::Payload(thing));
//     HostedPlugin& plugin = *host.Load({path, "load_kiv_loot"}).Value();
//     ASSERT_TRUE(plugin.Initialize());
//     FrontEndResponse ready = plugin.Call(Method::Get, "/kiv-loot/v1/ready");
//     ASSERT_TRUE(host.Advance(std::chrono::seconds(2)).HasValue());
//     EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::Subscribe), ...);
//     EXPECT_THAT(host.Faults(), IsEmpty());
//     ASSERT_TRUE(plugin.Shutdown().HasValue());
//     ASSERT_TRUE(plugin.Unload().HasValue());

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "binding/failure/maybe_type.h"
#include "binding/value/binding_property.h"
#include "host/backend_services.h"
#include "host/hosted_plugin.h"
#include "host/peer_plugins.h"
#include "host/peer_reply.h"
#include "host/transcript.h"
#include "host/virtual_clock.h"

namespace Ostrel::Host {

namespace Internal {
class WorkQueue;
class ResponseLedger;
struct LedgerCallbacks;
class SilenceWatch;
}  // namespace Internal

struct LoadOptions {
    LoadOptions() = default;
    LoadOptions(std::string libraryPath, std::string loaderName, CoreVersion coreVersion = {})
        : path(std::move(libraryPath)), loader(std::move(loaderName)), core(coreVersion) {}

    std::string path;    // the plugin library
    std::string loader;  // its exported loader, e.g. "load_kiv_loot"
    CoreVersion core;    // the plugin API version the host offers
    // 0: the host hands out 1, 2, ... in load order.
    uint32_t clientHandle = 0;
};

enum class IdleCapAction : uint8_t {
    Abort,                  // end the process with a message
    ShutDownWaitingPlugin,  // shut the waiting plugin down from inside its yield
};

enum class DeliveryMode : uint8_t {
    Queued,     // published events become pending work, delivered on a yield or a run
    Immediate,  // delivered inside the publishing call
};

// How much of what crossed the host keeps for reading back.
enum class RecordKeeping : uint8_t {
    // Every crossing, published event, log line, back-end call, peer request and response record.
    Everything,
    // The counts of all of them, but only the latest HostOptions::keptLatest of each, and no
    // record of a response once it is cleaned up: for runs too long to keep it all (a soak).
    Latest,
};

struct HostOptions {
    uint32_t idleYieldCap = 1000;
    IdleCapAction idleCapAction = IdleCapAction::Abort;
    // Real time a call into a plugin may run without any crossing before the process ends
    // (see above); zero turns the watch off.
    std::chrono::milliseconds silenceCap = std::chrono::minutes(2);
    // How far an idle yield moves the clock when nothing at all is pending.
    Duration idleStep = std::chrono::milliseconds(1);
    // The most work items one run may execute: a plugin that keeps rescheduling itself is a
    // failure of the run, not a hang.
    uint32_t runCap = 100000;
    DeliveryMode delivery = DeliveryMode::Queued;
    RecordKeeping keeping = RecordKeeping::Everything;
    size_t keptLatest = 64;
};

struct LogLine {
    uint32_t clientHandle = 0;
    int32_t level = 0;
    std::string text;
};

// "OKAY", "WARN", "ERROR", "ALWAYS"; the number for any other level.
[[nodiscard]] std::string LogLevelName(int32_t level);

struct Subscription {
    std::string name;
    uint32_t clientHandle = 0;
    uint32_t flags = 0;
    HostEventCallback callback = nullptr;
    void* context = nullptr;
};

struct PublishedEvent {
    uint32_t clientHandle = 0;  // the publisher; 0 for the host's own peers
    std::string name;
    BindingProperty payload;
    uint32_t word = 0;
    uintptr_t context = 0;
};

enum class WorkKind : uint8_t {
    Callback,      // a plugin's scheduled callback
    Delivery,      // an event for a subscriber
    FrontEndCall,  // a queued API call
    HostAction,    // the host's own work (a peer's change, a reply of a back-end service)
};

// What the host does from inside a plugin's call of one of its slots, before it answers it.
struct SlotHook {
    CrossingKind slot = CrossingKind::Request;  // the slot, by the kind of its crossing
    std::string subject;                        // held in the call's subject; empty for any
    uint32_t times = 1;                         // how many such calls it acts in
    std::function<void(HostedPlugin& caller)> action;
};

struct PendingWork {
    WorkKind kind = WorkKind::HostAction;
    Duration due{};
    uint64_t dueYield = 0;  // 0, or the yield count at which it falls due
    uint32_t clientHandle = 0;
    std::string label;
};

class SimulatedHost {
public:
    explicit SimulatedHost(HostOptions options = {});
    // Joins the threads it started, shuts down the plugins still running and unloads every
    // library.
    ~SimulatedHost();
    SimulatedHost(const SimulatedHost&) = delete;
    SimulatedHost& operator=(const SimulatedHost&) = delete;

    // Opens the library, calls its loader with a PluginRegistration carrying options.core, and
    // checks what the loader wrote back: the version (same major, not newer than the core),
    // the entry table with its three functions, the plugin object, the short name and the API
    // description, which is read here. Any gap is a failure and the library is closed again.
    [[nodiscard]] MaybeType<Failure, HostedPlugin*> Load(const LoadOptions& options);
    [[nodiscard]] HostedPlugin* FindPlugin(uint32_t clientHandle) const;

    // Virtual time and pending work.
    [[nodiscard]] Duration Now() const { return clock_.Now(); }
    [[nodiscard]] VirtualClock& Clock() { return clock_; }
    // Runs what is due now, and what falls due meanwhile, until nothing is. Work waiting for
    // a number of yields counts as due here.
    [[nodiscard]] MaybeType<Failure, void> RunDue();
    // Runs everything pending, moving the clock from item to item.
    [[nodiscard]] MaybeType<Failure, void> RunUntilIdle();
    // Moves the clock by step, running what falls due on the way at its own time.
    [[nodiscard]] MaybeType<Failure, void> Advance(Duration step);
    // The host's own work after a delay, or on the given yield from now (a yield of any
    // plugin, or any run of the host).
    void Post(Duration delay, std::string label, std::function<void()> work);
    void PostOnYield(uint32_t yields, std::string label, std::function<void()> work);
    [[nodiscard]] std::vector<PendingWork> Pending() const;
    [[nodiscard]] uint64_t YieldCount() const;

    // Runs work on a thread of its own, as a host would deliver from another thread. The
    // host joins it in JoinThreads and before it shuts plugins down.
    void RunOnThread(std::function<void()> work);
    void JoinThreads();
    // Runs each work on a thread of its own, all released at the same moment, and returns when
    // every one has finished.
    void RunTogether(std::vector<std::function<void()>> works);

    // Host modes: the hook acts inside the first `times` matching slot calls of any plugin,
    // hooks in the order they were set. ShutDownInside calls ShutdownPlugin from inside the
    // call, which then goes on as usual (a request still gets its response, which the plugin
    // may clean up and release after its shutdown). DeliverInside delivers the event to the
    // caller's subscribers of its name at once, on the calling thread.
    void InsideSlot(SlotHook hook);
    void ShutDownInside(CrossingKind slot, std::string subject);
    void DeliverInside(CrossingKind slot, std::string subject, std::string eventName,
                       BindingProperty payload);

    // Events.
    void SetDeliveryMode(DeliveryMode mode);
    // Publishes from the host's own side (a peer): recorded and delivered like a plugin's
    // events; PublishNow delivers inside the call whatever the delivery mode.
    void Publish(const std::string& name, const BindingProperty& payload);
    void PublishNow(const std::string& name, const BindingProperty& payload);

    // The simulated peer plugins and the back-end services behind the login plugin; a
    // plugin's requests reach them.
    [[nodiscard]] PeerPlugins& Peers() { return *peers_; }
    [[nodiscard]] BackendServices& Backend() { return *backend_; }
    // How many responses to the plugins' requests the host filled, and how many of those were
    // cleaned up, streams released and read; and what is still not released.
    [[nodiscard]] Host::ResponseCounts ResponseCounts() const;
    [[nodiscard]] std::vector<std::string> OutstandingResponses() const;

    // Records.
    [[nodiscard]] const Transcript& GetTranscript() const { return transcript_; }
    // The number the crossings from now on carry: the scenario step running them.
    void SetStep(uint32_t step) { transcript_.SetStep(step); }
    [[nodiscard]] std::vector<LogLine> Logs() const;
    [[nodiscard]] std::vector<std::string> Faults() const;
    // The labels of the waits the idle cap gave up on, in order.
    [[nodiscard]] std::vector<std::string> StuckWaits() const;
    [[nodiscard]] std::vector<Subscription> Subscriptions() const;
    // The published events kept (all of them unless the host keeps only the latest).
    [[nodiscard]] std::vector<PublishedEvent> Published() const;
    // Every event ever published, kept or not.
    [[nodiscard]] size_t PublishedCount() const;
    // How many records of each kind the host keeps: all, or the latest keptLatest.
    [[nodiscard]] size_t KeptRecords() const;
    // A fault of the host's own finding, or of a test's: recorded and kept in Faults().
    void Fault(const std::string& text, uint32_t clientHandle = 0);
    void Note(const std::string& text, uint32_t clientHandle = 0);

private:
    friend class HostedPlugin;
    friend class Internal::HostSlots;
    friend struct Internal::LedgerCallbacks;

    // Into the transcript, and heard by the silence watch.
    uint64_t Record(CrossingKind kind, const HostedPlugin* plugin, std::string subject,
                    std::string detail = {});
    // Into the transcript only.
    uint64_t Transcribe(CrossingKind kind, const HostedPlugin* plugin, std::string subject,
                        std::string detail = {});
    // Runs the hooks that match the caller's call of the slot about subject.
    void RunSlotHooks(HostedPlugin& caller, CrossingKind slot, const std::string& subject);
    // Delivers to the plugin's subscribers of the name, at once.
    void DeliverTo(uint32_t clientHandle, const std::string& name, const BindingProperty& payload);
    // Ends the process when the silence cap ran out: a plugin spins or deadlocks inside.
    [[noreturn]] void EndSilentRun(const std::string& call);
    uint64_t RecordFor(CrossingKind kind, uint32_t clientHandle, std::string subject,
                       std::string detail = {});
    // False, with a fault, when the plugin calls after ShutdownPlugin returned.
    bool CheckCaller(const HostedPlugin& plugin, const char* slot);
    PeerReply AnswerRequest(const PeerRequest& request);
    void Enqueue(WorkKind kind, Duration delay, uint64_t yields, uint32_t clientHandle,
                 std::string label, std::function<void()> work);
    // Runs the items ready now (all yield-bound ones when releaseYieldBound) one by one in
    // order, each taken from the queue only when its turn comes; false when the run cap was
    // reached.
    bool RunReady(bool releaseYieldBound, size_t& ran);
    MaybeType<Failure, void> RunDueLocked(size_t& ran);
    // Runs the pending work item by item, moving the clock to each; with a target, only the
    // work due by then, and the clock ends at the target.
    MaybeType<Failure, void> RunUntil(std::optional<Duration> target);
    void Deliver(const Subscription& subscriber, const std::string& name,
                 const BindingProperty& payload);
    void DeliverToSubscribers(const std::string& name, const BindingProperty& payload,
                              bool immediate);
    void PublishFromHost(const std::string& name, const BindingProperty& payload, bool immediate);
    void OnYield(HostedPlugin& plugin);
    size_t DropPendingWork(uint32_t clientHandle, WorkKind kind);

    HostOptions options_;
    VirtualClock clock_;
    Transcript transcript_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<HostedPlugin>> plugins_;
    std::unique_ptr<Internal::WorkQueue> queue_;
    std::unique_ptr<Internal::ResponseLedger> ledger_;
    std::unique_ptr<PeerPlugins> peers_;
    std::unique_ptr<BackendServices> backend_;
    std::vector<Subscription> subscriptions_;
    std::vector<LogLine> logs_;
    std::vector<PublishedEvent> published_;
    size_t publishedDropped_ = 0;
    std::vector<std::string> faults_;
    std::vector<std::string> stuckWaits_;
    std::vector<std::thread> threads_;
    std::atomic<int> runningThreads_{0};
    std::vector<SlotHook> hooks_;
    std::atomic<bool> anyHooks_{false};
    std::unique_ptr<Internal::SilenceWatch> watch_;
    uint64_t yieldCount_ = 0;
    uint32_t idleYields_ = 0;
    uint32_t nextClientHandle_ = 1;
    uint64_t nextCallbackId_ = 1;
};

}  // namespace Ostrel::Host
