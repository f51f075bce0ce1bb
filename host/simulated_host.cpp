/*
 * Drives loaded plugins from one queue of pending work: Enqueue puts in callbacks, deliveries and
 * host actions, and RunReady takes them out one at a time, whether a test runs the host or a
 * plugin yields inside a call. RunUntil and OnYield move the clock to the next due item when
 * nothing is ready. The queue, subscriptions, hooks and records share mutex_, which is not
 * recursive. Methods therefore copy what they need under the lock and release it before they call
 * a plugin, run a work item or use Record, Fault or Note, which lock it again themselves.
 */
#include "host/simulated_host.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "host/internal/host_slots.h"
#include "host/internal/latest_kept.h"
#include "host/internal/response_ledger.h"
#include "host/internal/silence_watch.h"
#include "host/internal/value_text.h"
#include "host/internal/work_queue.h"
#include "platform/shared_library.h"

namespace Ostrel::Host {
namespace {

// The tick count is taken as nanoseconds here; the way back is Duration(value), as RunUntil does
// with the queue's due times.
int64_t Nanoseconds(Duration duration) { return duration.count(); }

// The last crossings, for the message of a run that has to end the process.
void PrintLastCrossings(const Transcript& transcript) {
    std::vector<Crossing> entries = transcript.Entries();
    // The size is tested first because the subtraction is unsigned and would wrap for a short
    // transcript. With 50 entries the loop starts at 30 and prints 30 to 49; with 12 it starts at
    // 0.
    size_t first = entries.size() > 20 ? entries.size() - 20 : 0;
    for (size_t i = first; i < entries.size(); ++i) {
        std::fprintf(stderr, "%s\n", Transcript::Line(entries[i], 160).c_str());
    }
}

// Holds the threads of RunTogether until it opens, then lets them all go at once.
class StartingGate {
public:
    void Wait() {
        std::unique_lock lock(mutex_);
        // The predicate lets a thread that arrives after Open pass straight through, and sends one
        // that wakes without cause back to waiting.
        opened_.wait(lock, [this] { return open_; });
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // Notified after the mutex is released, so the woken threads don't run straight into a
        // lock still held here.
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace

std::string LogLevelName(int32_t level) {
    switch (level) {
        case 0:
            return "OKAY";
        case 1:
            return "WARN";
        case 2:
            return "ERROR";
        case 3:
            return "ALWAYS";
        default:
            return std::to_string(level);
    }
}

// The members are built in the order of their declaration, not of this list. watch_ is declared
// after options_ and transcript_, the two that EndSilentRun reads, so its callback finds them
// built, and it is destroyed before them.
SimulatedHost::SimulatedHost(HostOptions options)
    : options_(options),
      queue_(std::make_unique<Internal::WorkQueue>()),
      ledger_(std::make_unique<Internal::ResponseLedger>(*this)),
      peers_(std::make_unique<PeerPlugins>(*this)),
      backend_(std::make_unique<BackendServices>(*this)),
      watch_(std::make_unique<Internal::SilenceWatch>(
          options.silenceCap, [this](const std::string& call) { EndSilentRun(call); })) {
    if (options_.keeping == RecordKeeping::Latest) {
        transcript_.KeepLatest(options_.keptLatest);
        ledger_->ForgetCleanedUp();
    }
}

size_t SimulatedHost::KeptRecords() const {
    // The largest size_t stands for no limit, so callers can pass the result on as a bound without
    // asking for the mode.
    return options_.keeping == RecordKeeping::Latest ? options_.keptLatest
                                                     : std::numeric_limits<size_t>::max();
}

// Threads are joined first, since their work may still be calling into a plugin. The loop holds no
// lock, because a plugin being shut down may call its slots, and CheckCaller locks mutex_. A
// plugin whose registration failed is already marked Unloaded by Load and is passed over by both
// tests.
SimulatedHost::~SimulatedHost() {
    JoinThreads();
    for (auto& plugin : plugins_) {
        if (plugin->State() == PluginState::Running) {
            plugin->ShutdownNow();
        }
        if (plugin->State() != PluginState::Unloaded) {
            (void)plugin->Unload();
        }
    }
}

// Opens the library, finds the loader, enters the plugin in plugins_ and only then registers it.
// The returned pointer is owned by the host and stays valid as long as the host does, since
// plugins_ holds the object through a unique_ptr and nothing here removes an entry.
MaybeType<Failure, HostedPlugin*> SimulatedHost::Load(const LoadOptions& options) {
    std::string error;
    void* library = Platform::OpenSharedLibrary(options.path.c_str(), error);
    if (library == nullptr) {
        return Failure("Couldn't load '" + options.path + "': " + error);
    }
    auto loader = reinterpret_cast<HostedPlugin::Loader>(
        Platform::FindSharedLibrarySymbol(library, options.loader.c_str()));
    if (loader == nullptr) {
        Platform::CloseSharedLibrary(library, error);
        return Failure("'" + options.path + "' exports no loader '" + options.loader + "'");
    }
    uint32_t clientHandle = options.clientHandle;
    {
        std::lock_guard lock(mutex_);
        // A handle given by the caller is used as it is and does not move the counter. Zero can't
        // name a plugin, as it marks the host itself in the records.
        if (clientHandle == 0) {
            clientHandle = nextClientHandle_++;
        }
    }
    auto owned =
        std::unique_ptr<HostedPlugin>(new HostedPlugin(*this, clientHandle, options.path, library));
    // Taken before the move below: moving the unique_ptr leaves the object where it is, so the
    // reference stays good, also when the vector grows.
    HostedPlugin& plugin = *owned;
    {
        std::lock_guard lock(mutex_);
        // Entered before registration, because Fault finds its plugin through FindPlugin; a fault
        // raised for a failed registration would otherwise be recorded without it.
        plugins_.push_back(std::move(owned));
    }
    Record(CrossingKind::Load, &plugin, options.path, options.loader);
    MaybeType<Failure, void> registered = plugin.Register(loader, options.core);
    if (registered.IsFailure()) {
        Fault(registered.GetFailure().Message(), clientHandle);
        Platform::CloseSharedLibrary(library, error);
        // Locked only after Fault, which takes the same mutex. The object stays in plugins_, and
        // the Unloaded state keeps the destructor from shutting it down or closing its library a
        // second time.
        std::lock_guard lock(mutex_);
        plugin.state_ = PluginState::Unloaded;
        return Failure(registered.GetFailure().Message());
    }
    return &plugin;
}

HostedPlugin* SimulatedHost::FindPlugin(uint32_t clientHandle) const {
    std::lock_guard lock(mutex_);
    for (const auto& plugin : plugins_) {
        if (plugin->ClientHandle() == clientHandle) {
            return plugin.get();
        }
    }
    return nullptr;
}

uint64_t SimulatedHost::Record(CrossingKind kind, const HostedPlugin* plugin, std::string subject,
                               std::string detail) {
    // Tells the watch that the plugin or host is alive, which restarts the silence. OnYield avoids
    // this by calling Transcribe directly.
    watch_->Heard();
    return Transcribe(kind, plugin, std::move(subject), std::move(detail));
}

// Call it without mutex_ held: the wait depth is read under that lock. A null plugin is written
// with handle 0 and depth 0, the host's own crossing.
uint64_t SimulatedHost::Transcribe(CrossingKind kind, const HostedPlugin* plugin,
                                   std::string subject, std::string detail) {
    uint32_t depth = 0;
    if (plugin != nullptr) {
        std::lock_guard lock(mutex_);
        depth = plugin->WaitDepth();
    }
    return transcript_.Add(kind, plugin != nullptr ? plugin->ClientHandle() : 0, depth,
                           Nanoseconds(Now()), std::move(subject), std::move(detail));
}

// Called by the silence watch while a plugin call is stuck. That call can't be made to return from
// outside, so the process is ended. Only options_ and transcript_ are used, not mutex_.
void SimulatedHost::EndSilentRun(const std::string& call) {
    std::fprintf(stderr,
                 "simulated host: %s has neither returned nor called the host for %lld ms: the "
                 "plugin spins or is deadlocked; last crossings:\n",
                 call.c_str(), static_cast<long long>(options_.silenceCap.count()));
    PrintLastCrossings(transcript_);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// A hook with no action or with times 0 is dropped without a word. anyHooks_ is set under the
// lock, after the hook is in the list.
void SimulatedHost::InsideSlot(SlotHook hook) {
    std::lock_guard lock(mutex_);
    if (hook.times > 0 && hook.action) {
        hooks_.push_back(std::move(hook));
        anyHooks_.store(true);
    }
}

void SimulatedHost::ShutDownInside(CrossingKind slot, std::string subject) {
    InsideSlot({slot, std::move(subject), 1, [](HostedPlugin& caller) {
                    // An earlier hook in the same call may already have shut the caller down, so
                    // the state is asked when the hook acts, not when it is set.
                    if (caller.State() == PluginState::Running) {
                        (void)caller.ShutdownNow();
                    }
                }});
}

void SimulatedHost::DeliverInside(CrossingKind slot, std::string subject, std::string eventName,
                                  BindingProperty payload) {
    InsideSlot({slot, std::move(subject), 1,
                [this, eventName = std::move(eventName),
                 payload = std::move(payload)](HostedPlugin& caller) {
                    Note("deliver " + eventName + " inside the call", caller.ClientHandle());
                    // Goes through DeliverTo, not the queue, so the event arrives before the slot
                    // answers whatever the delivery mode is.
                    DeliverTo(caller.ClientHandle(), eventName, payload);
                }});
}

void SimulatedHost::RunSlotHooks(HostedPlugin& caller, CrossingKind slot,
                                 const std::string& subject) {
    // Spares each slot call the lock while no hook was ever set. Spent hooks stay in the list with
    // times at 0 and are skipped below.
    if (!anyHooks_.load()) {
        return;
    }
    std::vector<std::function<void(HostedPlugin&)>> actions;
    {
        std::lock_guard lock(mutex_);
        for (SlotHook& hook : hooks_) {
            // The subject matches as a substring: "session" acts in a request for
            // "/kiv-login/v1/session", and an empty subject is found in every string.
            if (hook.times > 0 && hook.slot == slot &&
                subject.find(hook.subject) != std::string::npos) {
                // Counted down before the action runs, so a hook with times 1 does not fire again
                // when its own action leads the plugin back into the same slot.
                --hook.times;
                actions.push_back(hook.action);
            }
        }
    }
    // Run on copies with the lock released, since an action may shut the plugin down or deliver to
    // it, and both come back to the host's tables.
    for (const auto& action : actions) {
        action(caller);
    }
}

void SimulatedHost::DeliverTo(uint32_t clientHandle, const std::string& name,
                              const BindingProperty& payload) {
    // Copied so that a callback may subscribe or unsubscribe while the loop runs, which would
    // otherwise change the vector under it and block on the mutex.
    std::vector<Subscription> subscribers;
    {
        std::lock_guard lock(mutex_);
        for (const Subscription& entry : subscriptions_) {
            if (entry.name == name && entry.clientHandle == clientHandle) {
                subscribers.push_back(entry);
            }
        }
    }
    for (const Subscription& subscriber : subscribers) {
        Deliver(subscriber, name, payload);
    }
}

uint64_t SimulatedHost::RecordFor(CrossingKind kind, uint32_t clientHandle, std::string subject,
                                  std::string detail) {
    // A handle no plugin has, 0 among them, gives a null plugin and is recorded as the host's own
    // crossing.
    return Record(kind, FindPlugin(clientHandle), std::move(subject), std::move(detail));
}

void SimulatedHost::Fault(const std::string& text, uint32_t clientHandle) {
    {
        std::lock_guard lock(mutex_);
        faults_.push_back(text);
    }
    RecordFor(CrossingKind::Fault, clientHandle, text);
}

void SimulatedHost::Note(const std::string& text, uint32_t clientHandle) {
    RecordFor(CrossingKind::Note, clientHandle, text);
}

// A plugin may still use its slots while its shutdown is in progress, to withdraw and close what
// it holds, hence the second flag. Both are read under one lock so that they belong together, and
// the lock is gone before Fault takes it again.
bool SimulatedHost::CheckCaller(const HostedPlugin& plugin, const char* slot) {
    PluginState state;
    bool shuttingDown;
    {
        std::lock_guard lock(mutex_);
        state = plugin.state_;
        shuttingDown = plugin.shuttingDown_;
    }
    if (state == PluginState::Running || shuttingDown) {
        return true;
    }
    Fault(std::string(slot) + " called by a plugin that is not running", plugin.ClientHandle());
    return false;
}

PeerReply SimulatedHost::AnswerRequest(const PeerRequest& request) {
    // The back end is asked first; the peers answer whatever it doesn't handle.
    return backend_->Handles(request) ? backend_->Answer(request) : peers_->Answer(request);
}

// The return type is looked up before the class scope begins, so it names the type, although the
// method bears the same name.
ResponseCounts SimulatedHost::ResponseCounts() const { return ledger_->GetCounts(); }

std::vector<std::string> SimulatedHost::OutstandingResponses() const {
    return ledger_->Outstanding();
}

// Call it without mutex_ held. The due time, the yield count and the push share one lock, so no
// yield can be counted between them. With yieldCount_ at 7, yields 2 gives dueYield 9; yields 0
// leaves it 0, meaning bound by time alone.
void SimulatedHost::Enqueue(WorkKind kind, Duration delay, uint64_t yields, uint32_t clientHandle,
                            std::string label, std::function<void()> work) {
    Internal::WorkItem item;
    item.kind = kind;
    item.clientHandle = clientHandle;
    item.label = std::move(label);
    item.run = std::move(work);
    std::lock_guard lock(mutex_);
    item.due = Nanoseconds(VirtualClock::Later(Now(), delay));
    item.dueYield = yields == 0 ? 0 : yieldCount_ + yields;
    queue_->Push(std::move(item));
}

void SimulatedHost::Post(Duration delay, std::string label, std::function<void()> work) {
    Enqueue(WorkKind::HostAction, delay, 0, 0, std::move(label), std::move(work));
}

void SimulatedHost::PostOnYield(uint32_t yields, std::string label, std::function<void()> work) {
    // Zero yields becomes one, because Enqueue reads 0 as not bound to a yield at all. The delay
    // is zero, so only the yield count holds the item back.
    Enqueue(WorkKind::HostAction, Duration::zero(), yields == 0 ? 1 : yields, 0, std::move(label),
            std::move(work));
}

std::vector<PendingWork> SimulatedHost::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_->Describe();
}

uint64_t SimulatedHost::YieldCount() const {
    std::lock_guard lock(mutex_);
    return yieldCount_;
}

bool SimulatedHost::RunReady(bool releaseYieldBound, size_t& ran) {
    // One item at a time, the rest left queued: a yield inside an item must still see the work
    // that was due before it, or time would move past that work. What is queued meanwhile
    // waits for the next pass, so a yield never runs work queued after it began.
    uint64_t queuedBefore = 0;
    {
        std::lock_guard lock(mutex_);
        queuedBefore = queue_->NextOrder();
    }
    bool any = false;
    for (;;) {
        std::optional<Internal::WorkItem> item;
        {
            std::lock_guard lock(mutex_);
            // Only items queued before this pass began qualify, by the order number taken above.
            // Now() is read afresh each time, since an item that ran may have moved the clock.
            item = queue_->TakeNextReady(Nanoseconds(Now()), yieldCount_, releaseYieldBound,
                                         queuedBefore);
            // The item is put back rather than lost, so Pending still shows it after the failure.
            // With runCap 100000, the item that would be number 100001 stops the run.
            if (item && ran >= options_.runCap) {
                queue_->PutBack(std::move(*item));
                return false;
            }
            if (!item) {
                if (any) {
                    // Work that ran shows the waiting plugin may yet be served, so the count of
                    // idle yields in a row starts over.
                    idleYields_ = 0;
                }
                return true;
            }
        }
        any = true;
        ++ran;
        // Run without the lock: the item may call a plugin, queue more work or yield and so enter
        // RunReady again.
        item->run();
    }
}

// Despite the name, call it without mutex_ held, as RunReady locks it. Passes repeat until one
// runs nothing, which picks up work queued by earlier passes. ran is carried on by the caller, so
// the run cap covers all of a RunUntil and not each pass.
MaybeType<Failure, void> SimulatedHost::RunDueLocked(size_t& ran) {
    for (;;) {
        size_t before = ran;
        if (!RunReady(true, ran)) {
            std::string text = "the run stopped after " + std::to_string(ran) +
                               " work items: something keeps rescheduling itself";
            Fault(text);
            return Failure(text);
        }
        if (ran == before) {
            return {};
        }
    }
}

MaybeType<Failure, void> SimulatedHost::RunDue() {
    size_t ran = 0;
    return RunDueLocked(ran);
}

MaybeType<Failure, void> SimulatedHost::RunUntilIdle() { return RunUntil(std::nullopt); }

MaybeType<Failure, void> SimulatedHost::Advance(Duration step) {
    Duration now = Now();
    // Compared by subtraction, because now + step could overflow before it was ever checked.
    if (step > VirtualClock::kEnd - now) {
        return Failure("Advancing by " + std::to_string(step.count()) +
                       " ns would take the virtual clock past its end");
    }
    return RunUntil(now + step);
}

// Each round empties what is due, then moves the clock to the next item. With items due at 3 and 8
// and a target of 5, the clock goes to 3, the first item runs, 8 lies past the target, and the
// clock ends at 5 with the second still queued. An item due exactly at the target runs. Without a
// target the loop ends when the queue names no next due time.
MaybeType<Failure, void> SimulatedHost::RunUntil(std::optional<Duration> target) {
    size_t ran = 0;
    for (;;) {
        MaybeType<Failure, void> result = RunDueLocked(ran);
        if (result.IsFailure()) {
            return result;
        }
        std::optional<int64_t> next;
        {
            std::lock_guard lock(mutex_);
            next = queue_->NextDue();
        }
        if (!next || (target && Duration(*next) > *target)) {
            break;
        }
        clock_.AdvanceTo(Duration(*next));
    }
    if (!target) {
        return {};
    }
    clock_.AdvanceTo(*target);
    return RunDueLocked(ran);
}

// Tries in turn to run what is ready, to jump to the next due item, to leave time to host threads,
// and only then counts the yield as idle. Called on the plugin's own thread, inside its wait, so
// each piece of work it runs is nested in that call.
void SimulatedHost::OnYield(HostedPlugin& plugin) {
    std::string label;
    {
        std::lock_guard lock(mutex_);
        ++yieldCount_;
        // Copied under the lock, since the innermost wait may change while work runs below, and
        // the label is still needed for the fault.
        label = plugin.InnermostWait();
    }
    // Not heard: a yield that finds nothing to run is no sign of life, and a plugin waiting for
    // a host thread that is stuck inside it would otherwise keep the silence cap from running
    // out. What a yield runs crosses, and is heard, by itself.
    Transcribe(CrossingKind::Yield, &plugin, label);
    size_t ran = 0;
    bool underCap = RunReady(false, ran);
    if (ran == 0 && underCap) {
        std::optional<int64_t> next;
        {
            std::lock_guard lock(mutex_);
            next = queue_->NextDue();
        }
        if (next) {
            // Nothing was ready, so time jumps to the next item instead of making the plugin yield
            // its way there. A yield makes at most one such jump.
            clock_.AdvanceTo(Duration(*next));
            RunReady(false, ran);
        }
    }
    if (ran > 0) {
        return;
    }
    if (runningThreads_.load() > 0) {
        // Work may still come from a thread of the host: let it run, and do not count the
        // yield as idle. A whole millisecond: Windows sleeps in milliseconds and turns a
        // shorter sleep into none, which would leave the thread no time at all.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    uint32_t idle = 0;
    {
        std::lock_guard lock(mutex_);
        if (!queue_->Empty()) {
            return;  // work waits for later yields
        }
        // The count belongs to the host, not to one plugin: idle yields of several waiting plugins
        // add up until some work runs.
        idle = ++idleYields_;
    }
    clock_.Advance(options_.idleStep);
    uint32_t cap = options_.idleYieldCap;
    // Equality, so that one stretch of idle yields gives one fault and one entry in stuckWaits_.
    // With the default cap and step, the 1000th yield gets here after the clock has moved one
    // virtual second.
    if (idle == cap) {
        {
            std::lock_guard lock(mutex_);
            stuckWaits_.push_back(label);
        }
        Fault("the plugin yielded " + std::to_string(cap) +
                  " times with nothing pending: its wait '" + label + "' cannot end",
              plugin.ClientHandle());
        // A plugin that isn't Running can't be shut down here; it goes on yielding until the limit
        // of twice the cap below.
        if (options_.idleCapAction == IdleCapAction::ShutDownWaitingPlugin &&
            plugin.State() == PluginState::Running) {
            plugin.ShutdownNow();
            return;
        }
    }
    // With a cap of 1000, Abort ends the process at yield 1000, while the other action leaves the
    // plugin until yield 2000 to get out of its wait.
    if ((idle == cap && options_.idleCapAction == IdleCapAction::Abort) || idle >= 2 * cap) {
        std::fprintf(stderr, "simulated host: a wait of plugin #%u cannot end; last crossings:\n",
                     plugin.ClientHandle());
        PrintLastCrossings(transcript_);
        std::abort();
    }
}

void SimulatedHost::RunOnThread(std::function<void()> work) {
    // Raised before the thread exists, so a yield that comes before the thread has begun already
    // sees that work may arrive and doesn't count as idle.
    runningThreads_.fetch_add(1);
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, work = std::move(work)] {
        work();
        runningThreads_.fetch_sub(1);
    });
}

// The calling thread blocks until all have finished, so don't hold mutex_ here. The gate lives on
// this stack and is captured by reference, which holds because every thread is joined before the
// return.
void SimulatedHost::RunTogether(std::vector<std::function<void()>> works) {
    StartingGate gate;
    std::vector<std::thread> threads;
    threads.reserve(works.size());
    runningThreads_.fetch_add(static_cast<int>(works.size()));
    for (std::function<void()>& work : works) {
        threads.emplace_back([this, &gate, work = std::move(work)] {
            gate.Wait();
            work();
            runningThreads_.fetch_sub(1);
        });
    }
    gate.Open();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void SimulatedHost::JoinThreads() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        // The list is swapped out so that the joins run unlocked; the threads' work may need
        // mutex_ to finish. A thread started meanwhile lands in the emptied list and waits for the
        // next call. Don't call this from a thread of RunOnThread, which would then join itself.
        threads.swap(threads_);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void SimulatedHost::SetDeliveryMode(DeliveryMode mode) {
    std::lock_guard lock(mutex_);
    options_.delivery = mode;
}

void SimulatedHost::Publish(const std::string& name, const BindingProperty& payload) {
    PublishFromHost(name, payload, false);
}

void SimulatedHost::PublishNow(const std::string& name, const BindingProperty& payload) {
    PublishFromHost(name, payload, true);
}

void SimulatedHost::PublishFromHost(const std::string& name, const BindingProperty& payload,
                                    bool immediate) {
    RecordFor(CrossingKind::Note, 0, "publish " + name, Internal::ValueText(payload));
    {
        std::lock_guard lock(mutex_);
        // The number of entries pushed out is added up, so PublishedCount stays exact: with 100
        // published and 64 still held, publishedDropped_ is 36.
        publishedDropped_ += Internal::AppendKeepingLatest(
            published_, PublishedEvent{0, name, payload, 0, 0}, KeptRecords());
    }
    DeliverToSubscribers(name, payload, immediate);
}

void SimulatedHost::Deliver(const Subscription& subscriber, const std::string& name,
                            const BindingProperty& payload) {
    HostedPlugin* plugin = FindPlugin(subscriber.clientHandle);
    // The state is checked at delivery, not at publishing, since a queued event may reach a plugin
    // that was shut down in between.
    if (plugin == nullptr || plugin->State() != PluginState::Running) {
        return;
    }
    HostEvent event{};
    // Points into the caller's string, so it is good only until the callback returns.
    event.eventName = name.c_str();
    std::string error;
    if (!Internal::MakeHostValue(payload, event.payload, error)) {
        Fault("couldn't deliver " + name + ": " + error, subscriber.clientHandle);
        return;
    }
    event.context = subscriber.context;
    // Recorded before the callback, so the crossings the plugin makes while handling the event
    // follow it in the transcript.
    Record(CrossingKind::DeliverEvent, plugin, name, Internal::ValueText(payload));
    {
        // Names the call for the silence watch; the braces end the watched stretch as soon as the
        // callback returns.
        Internal::SilenceWatch::Inside inside(*watch_, "the delivery of " + name);
        subscriber.callback(&event);
    }
    // The host owns the payload and frees it here, so a subscriber must copy what it wants to
    // keep.
    FreeHostValue(event.payload);
}

void SimulatedHost::DeliverToSubscribers(const std::string& name, const BindingProperty& payload,
                                         bool immediate) {
    std::vector<Subscription> subscribers;
    DeliveryMode mode;
    {
        std::lock_guard lock(mutex_);
        // Read once under the lock, so all subscribers of one event are served the same way even
        // if the mode is changed during the deliveries.
        mode = immediate ? DeliveryMode::Immediate : options_.delivery;
        for (const Subscription& entry : subscriptions_) {
            if (entry.name == name) {
                subscribers.push_back(entry);
            }
        }
    }
    for (const Subscription& subscriber : subscribers) {
        if (mode == DeliveryMode::Immediate) {
            Deliver(subscriber, name, payload);
            continue;
        }
        // The work holds its own copies, since it runs after this call and its references are
        // gone. It carries the subscriber's handle, by which DropPendingWork can find it.
        Enqueue(WorkKind::Delivery, Duration::zero(), 0, subscriber.clientHandle, "deliver " + name,
                [this, subscriber, name, payload] {
                    // A subscriber that withdrew meanwhile gets nothing.
                    bool current = false;
                    {
                        std::lock_guard lock(mutex_);
                        for (const Subscription& entry : subscriptions_) {
                            // Four fields must agree, flags not among them. A subscriber that
                            // replaced its callback or context since the publishing no longer
                            // matches the queued entry and doesn't get this event.
                            current = current || (entry.name == subscriber.name &&
                                                  entry.clientHandle == subscriber.clientHandle &&
                                                  entry.callback == subscriber.callback &&
                                                  entry.context == subscriber.context);
                        }
                    }
                    if (current) {
                        Deliver(subscriber, name, payload);
                    }
                });
    }
}

size_t SimulatedHost::DropPendingWork(uint32_t clientHandle, WorkKind kind) {
    std::lock_guard lock(mutex_);
    return queue_->Drop(clientHandle, kind);
}

// Returns a copy taken under the lock, as do the getters below, so the caller can read it while
// other threads go on recording.
std::vector<LogLine> SimulatedHost::Logs() const {
    std::lock_guard lock(mutex_);
    return logs_;
}

std::vector<std::string> SimulatedHost::Faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

std::vector<Subscription> SimulatedHost::Subscriptions() const {
    std::lock_guard lock(mutex_);
    return subscriptions_;
}

std::vector<PublishedEvent> SimulatedHost::Published() const {
    std::lock_guard lock(mutex_);
    return published_;
}

std::vector<std::string> SimulatedHost::StuckWaits() const {
    std::lock_guard lock(mutex_);
    return stuckWaits_;
}

size_t SimulatedHost::PublishedCount() const {
    std::lock_guard lock(mutex_);
    return publishedDropped_ + published_.size();
}

}  // namespace Ostrel::Host
