/*
 * Takes one loaded plugin library through its life and checks its side of the contract. Register
 * runs the loader and reads the exported API, Initialize starts the plugin, Call and QueueCall
 * send it front-end requests, Shutdown ends it and Unload closes the library. state_ goes from
 * Registered through Running to ShutDown and Unloaded, and decides which step is accepted. It
 * shares host_.mutex_ with the open waits and the host's subscriptions; the functions here release
 * that mutex before they call into the plugin. Outcomes go to the host's transcript, breaches to
 * host_.Fault.
 */
#include "host/hosted_plugin.h"

#include <algorithm>

#include "host/internal/host_slots.h"
#include "host/internal/silence_watch.h"
#include "host/internal/value_text.h"
#include "host/internal/work_queue.h"
#include "host/simulated_host.h"
#include "platform/shared_library.h"

namespace Ostrel::Host {
namespace {

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The plugin's version can be served when the majors agree and the core is not older.
bool CoreServes(const CoreVersion& core, const CoreVersion& plugin) {
    if (core.major != plugin.major) {
        return false;
    }
    // A newer minor version outweighs the patch: core 1.3.0 serves plugin 1.2.9 because 3 > 2.
    // With equal minors the patch decides, so core 1.2.3 serves plugin 1.2.3 but not 1.2.4.
    return core.minor != plugin.minor ? core.minor > plugin.minor : core.patch >= plugin.patch;
}

std::string FunctionSummary(const std::vector<ExportedFunction>& functions) {
    return std::to_string(functions.size()) + (functions.size() == 1 ? " function" : " functions");
}

}  // namespace

std::string FormatVersion(const CoreVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

// The Connection lives on the heap because the plugin is handed the address of its services in
// InitializePlugin; that address must hold for as long as the plugin may call the host.
HostedPlugin::HostedPlugin(SimulatedHost& host, uint32_t clientHandle, std::string path,
                           void* library)
    : host_(host),
      clientHandle_(clientHandle),
      path_(std::move(path)),
      library_(library),
      connection_(std::make_unique<Internal::Connection>()) {
    Internal::HostSlots::Fill(*connection_, *this, clientHandle);
}

// Defined here, where Internal::Connection is a complete type, as destroying the unique_ptr to it
// requires.
HostedPlugin::~HostedPlugin() = default;

PluginState HostedPlugin::State() const {
    std::lock_guard lock(host_.mutex_);
    return state_;
}

// Counts only the calling thread's waits, so waits opened or closed meanwhile on other threads do
// not disturb the balance check in Call. It takes no lock itself: Call holds host_.mutex_ around
// it.
uint32_t HostedPlugin::WaitDepth() const {
    const std::thread::id self = std::this_thread::get_id();
    return static_cast<uint32_t>(std::count_if(
        waits_.begin(), waits_.end(), [self](const Wait& wait) { return wait.thread == self; }));
}

// Like WaitDepth, this changes or reads waits_ without locking, so host_.mutex_ must be held. The
// running number in waitsOpened_ lets ShutdownNow tell waits opened before the shutdown from those
// opened during it.
void HostedPlugin::OpenWait(std::string label) {
    waits_.push_back(Wait{std::this_thread::get_id(), waitsOpened_++, std::move(label)});
}

// Closes the latest wait of the calling thread, which need not be the last in waits_ when several
// threads wait at once. Returns false and leaves label untouched when this thread has none open.
bool HostedPlugin::CloseWait(std::string& label) {
    const std::thread::id self = std::this_thread::get_id();
    auto innermost = std::find_if(waits_.rbegin(), waits_.rend(),
                                  [self](const Wait& wait) { return wait.thread == self; });
    if (innermost == waits_.rend()) {
        return false;
    }
    label = std::move(innermost->label);
    // The base() of a reverse iterator points one element past the one it refers to, so it is
    // advanced first. With waits A, B, C and B found, base() would give C; std::next(innermost)
    // refers to A, and its base() is B.
    waits_.erase(std::next(innermost).base());
    return true;
}

std::string HostedPlugin::InnermostWait() const {
    const std::thread::id self = std::this_thread::get_id();
    auto innermost = std::find_if(waits_.rbegin(), waits_.rend(),
                                  [self](const Wait& wait) { return wait.thread == self; });
    return innermost != waits_.rend() ? innermost->label : std::string();
}

// The labels of all threads' waits, in the order they were opened. Unlike the helpers above, it
// takes the lock itself.
std::vector<std::string> HostedPlugin::OpenWaits() const {
    std::lock_guard lock(host_.mutex_);
    std::vector<std::string> labels;
    for (const Wait& wait : waits_) {
        labels.push_back(wait.label);
    }
    return labels;
}

// Refuses an incomplete registration or a version the core cannot serve. shortName_ and the lists
// of functions, types and events are filled only after both checks have passed, so a refused
// plugin leaves nothing in them.
MaybeType<Failure, void> HostedPlugin::Register(Loader loader, const CoreVersion& core) {
    registration_ = PluginRegistration{};
    // The version fields work in both directions: the loader finds the core's version in them and
    // can overwrite them with the plugin's. If it leaves them alone, they read back as the core's
    // own version, which CoreServes accepts.
    registration_.majorVersion = core.major;
    registration_.minorVersion = core.minor;
    registration_.patchVersion = core.patch;
    // Recorded before the loader runs, and completed afterwards with the outcome through the
    // sequence number. The other calls into the plugin that have an outcome to add follow the same
    // pattern.
    uint64_t sequence =
        host_.Record(CrossingKind::Register, this, FormatVersion(core), "core version");
    {
        // The block ends the lifetime of inside as soon as the loader returns, so that the checks
        // below do not count as time spent in the plugin.
        Internal::SilenceWatch::Inside inside(*host_.watch_, "the loader of " + path_);
        loader(&registration_);
    }
    const PluginRegistration& r = registration_;
    pluginVersion_ = CoreVersion{r.majorVersion, r.minorVersion, r.patchVersion};
    std::string missing;
    // The table pointer is tested before the functions are read through it. The chain stops at the
    // first gap, so a registration with several names just that one.
    if (r.entryTable == nullptr) {
        missing = "entry table";
    } else if (r.entryTable->InitializePlugin == nullptr ||
               r.entryTable->ShutdownPlugin == nullptr ||
               r.entryTable->GetPluginMemoryStats == nullptr) {
        missing = "entry table function";
    } else if (r.plugin == nullptr) {
        missing = "plugin object";
    } else if (r.shortName == nullptr) {
        missing = "short name";
    } else if (r.apiDescription == nullptr) {
        missing = "API description";
    }
    if (!missing.empty()) {
        host_.transcript_.Complete(sequence, "no " + missing);
        return Failure("The loader of '" + path_ + "' wrote no " + missing +
                       " into the registration");
    }
    if (!CoreServes(core, pluginVersion_)) {
        host_.transcript_.Complete(sequence, "plugin API " + FormatVersion(pluginVersion_));
        return Failure("The plugin API " + FormatVersion(pluginVersion_) + " of '" + path_ +
                       "' cannot be served by the core " + FormatVersion(core));
    }
    shortName_ = r.shortName;
    ReadApiDescription(*r.apiDescription);
    host_.transcript_.Complete(sequence, shortName_ + " " + FormatVersion(pluginVersion_) + ", " +
                                             FunctionSummary(functions_));
    return {};
}

void HostedPlugin::ReadApiDescription(const ApiDescription& api) {
    for (uint32_t i = 0; i < api.functionCount && api.functions != nullptr; ++i) {
        const HostFunctionDescriptor& descriptor = api.functions[i];
        // Each descriptor must also be linked to the next one in the array, and the last to
        // nothing: with 3 functions, entry 0 points to 1, 1 to 2, and 2 holds null. Reading goes
        // by index, so a broken link is reported but hides no function.
        const HostFunctionEntry* expectedNext =
            i + 1 < api.functionCount ? &api.functions[i + 1].entry : nullptr;
        if (descriptor.entry.next != expectedNext) {
            host_.Fault("API descriptor " + std::to_string(i) + " does not link to the next one",
                        clientHandle_);
        }
        ExportedFunction function;
        function.name = Text(descriptor.entry.name);
        function.urlTemplate = Text(descriptor.urlTemplate);
        function.method = descriptor.method;
        function.methodName = Text(descriptor.methodName);
        // The names are copied, but this still points into the plugin's own API description. Call
        // therefore tests for a running plugin before it reads through it.
        function.descriptor = &descriptor;
        const HostParameterEntry* parameter = descriptor.entry.parameters;
        // Stops at the count or at the end of the chain, whichever comes first. The locations
        // below have no count here and are followed up to null.
        for (uint32_t p = 0; p < descriptor.entry.parameterCount && parameter != nullptr; ++p) {
            function.parameters.push_back(Text(parameter->name));
            parameter = parameter->next;
        }
        for (const HostArgumentLocationEntry* location = descriptor.locations; location != nullptr;
             location = location->next) {
            function.locations.push_back(location->location);
        }
        // Every parameter needs exactly one location. Two locations for three parameters are a
        // fault, yet the function is still kept and can be called.
        if (function.locations.size() != function.parameters.size()) {
            host_.Fault(function.name + " exports " + std::to_string(function.locations.size()) +
                            " argument locations for " +
                            std::to_string(function.parameters.size()) + " parameters",
                        clientHandle_);
        }
        functions_.push_back(std::move(function));
    }
    for (uint32_t i = 0; i < api.typeCount && api.types != nullptr; ++i) {
        typeNames_.push_back(Text(api.types[i].name));
    }
    for (uint32_t i = 0; i < api.eventCount && api.events != nullptr; ++i) {
        eventNames_.push_back(Text(api.events[i].name));
    }
}

// Picks the exported function with the most literal segments among those that match: for "/a/b"
// the template "/a/b" scores 2 and beats "/a/{x}" with 1. Returns null when none matches;
// otherwise the pointer refers to an element of functions_.
const ExportedFunction* HostedPlugin::FindFunction(Method method, const std::string& url,
                                                   const std::string& methodName) const {
    const ExportedFunction* best = nullptr;
    int bestScore = -1;
    for (const ExportedFunction& function : functions_) {
        uint32_t code = static_cast<uint32_t>(method);
        // An exported method of 0 accepts every method code.
        if (function.method != 0 && function.method != code) {
            continue;
        }
        if (code == static_cast<uint32_t>(Method::Other) && function.methodName != methodName) {
            continue;
        }
        int score = MatchUrlTemplate(function.urlTemplate, url);
        // MatchUrlTemplate gives -1 for no match, which is never greater than the starting score,
        // while a match without literal segments scores 0 and still counts. On a tie the function
        // exported first stays.
        if (score > bestScore) {
            best = &function;
            bestScore = score;
        }
    }
    return best;
}

// Returns what InitializePlugin returned, or false without calling it when the plugin is not in
// the Registered state.
bool HostedPlugin::Initialize() {
    bool ready = false;
    {
        std::lock_guard lock(host_.mutex_);
        ready = state_ == PluginState::Registered;
        if (ready) {
            // Set under the same lock as the test, so of two callers only one gets through. It is
            // set before InitializePlugin runs, so Call already routes requests that arrive during
            // it. It also stays Running when InitializePlugin returns false: such a plugin must
            // still go through Shutdown before Unload accepts it.
            state_ = PluginState::Running;
        }
    }
    if (!ready) {
        host_.Fault("InitializePlugin refused: the plugin ran before or is gone", clientHandle_);
        return false;
    }
    uint64_t sequence = host_.Record(CrossingKind::Initialize, this, shortName_,
                                     "client handle " + std::to_string(clientHandle_));
    bool result = false;
    {
        Internal::SilenceWatch::Inside inside(*host_.watch_, "InitializePlugin");
        result = registration_.entryTable->InitializePlugin(registration_.plugin,
                                                            &connection_->services);
    }
    host_.transcript_.Complete(sequence, result ? "true" : "false");
    return result;
}

PluginMemoryStats HostedPlugin::MemoryStats() {
    PluginMemoryStats stats{};
    // The plugin object exists from registration until ShutdownPlugin, so the statistics can be
    // read before Initialize too. A refusal returns all zeros.
    if (State() != PluginState::Running && State() != PluginState::Registered) {
        host_.Fault("memory statistics asked of a plugin that is gone", clientHandle_);
        return stats;
    }
    uint64_t sequence = host_.Record(CrossingKind::MemoryStats, this, shortName_);
    {
        Internal::SilenceWatch::Inside inside(*host_.watch_, "GetPluginMemoryStats");
        registration_.entryTable->GetPluginMemoryStats(registration_.plugin, &stats);
    }
    host_.transcript_.Complete(sequence, std::to_string(stats.allocations) + " allocations, " +
                                             std::to_string(stats.frees) + " frees, peak " +
                                             std::to_string(stats.peakBytes) + " bytes");
    return stats;
}

// The checked way to end a plugin: it must be running and have no wait open on any thread.
// ShutdownNow does the work without these checks, for a shutdown from inside a wait and for
// Unload.
MaybeType<Failure, ShutdownReport> HostedPlugin::Shutdown() {
    std::string refusal;
    {
        std::lock_guard lock(host_.mutex_);
        if (state_ == PluginState::Registered) {
            refusal = "Shutdown refused: the plugin was never initialised";
        } else if (state_ != PluginState::Running) {
            refusal = "Shutdown refused: the plugin is already shut down";
        } else if (!waits_.empty()) {
            refusal = "Shutdown refused: the wait '" + waits_.back().label + "' is open";
        }
    }
    if (!refusal.empty()) {
        host_.Fault(refusal, clientHandle_);
        return Failure(refusal);
    }
    // Called with the mutex released, because a thread that has yet to take it, for instance in
    // State(), could not end otherwise.
    host_.JoinThreads();
    return ShutdownNow();
}

ShutdownReport HostedPlugin::ShutdownNow() {
    bool neverInitialised = false;
    uint64_t waitsBefore = 0;
    {
        std::lock_guard lock(host_.mutex_);
        neverInitialised = state_ == PluginState::Registered;
        shuttingDown_ = true;
        // Emptied first, so that the report holds only what was unsubscribed during this shutdown.
        unsubscribedDuringShutdown_.clear();
        // Open only when the host shuts the plugin down from inside them, on this thread or
        // another.
        waitsBefore = waitsOpened_;
    }
    uint64_t sequence = host_.Record(CrossingKind::Shutdown, this, shortName_,
                                     neverInitialised ? "never initialised" : "");
    {
        Internal::SilenceWatch::Inside inside(*host_.watch_, "ShutdownPlugin");
        registration_.entryTable->ShutdownPlugin(registration_.plugin);
    }
    ShutdownReport report;
    std::vector<std::string> leftOpen;
    {
        std::lock_guard lock(host_.mutex_);
        // Changed only after ShutdownPlugin has returned, so the plugin still counts as running
        // while it shuts down.
        state_ = PluginState::ShutDown;
        shuttingDown_ = false;
        // Once ShutdownPlugin has returned the plugin calls the host no more, EndWait included:
        // the waits the shutdown ran inside end with it. One opened during ShutdownPlugin (or
        // an outer one it closed and left the inner open) was the plugin's to close.
        for (const Wait& wait : waits_) {
            (wait.order < waitsBefore ? report.endedByShutdown : leftOpen).push_back(wait.label);
        }
        waits_.clear();
        report.unsubscribed = unsubscribedDuringShutdown_;
        auto& table = host_.subscriptions_;
        for (auto it = table.begin(); it != table.end();) {
            if (it->clientHandle == clientHandle_) {
                report.leftSubscribed.push_back(it->name);
                // erase invalidates the iterator and returns the following one, so only the other
                // branch advances. Subscriptions of other plugins stay in the table.
                it = table.erase(it);
            } else {
                ++it;
            }
        }
        // Done under the same lock as the change of state_, and by kind, so that the report can
        // give a separate number for callbacks, deliveries and calls.
        report.droppedCallbacks = host_.queue_->Drop(clientHandle_, WorkKind::Callback);
        report.droppedDeliveries = host_.queue_->Drop(clientHandle_, WorkKind::Delivery);
        report.droppedCalls = host_.queue_->Drop(clientHandle_, WorkKind::FrontEndCall);
        // ShutdownPlugin has released the object. MemoryStats and Shutdown both go by state_, so
        // neither passes this null on to the plugin.
        registration_.plugin = nullptr;
    }
    std::string outcome = "unsubscribed " + std::to_string(report.unsubscribed.size()) +
                          ", dropped " + std::to_string(report.droppedCallbacks) + " callbacks, " +
                          std::to_string(report.droppedDeliveries) + " deliveries, " +
                          std::to_string(report.droppedCalls) + " calls";
    if (!report.leftSubscribed.empty()) {
        outcome += ", left subscribed:";
        for (const std::string& name : report.leftSubscribed) {
            outcome += " " + name;
        }
    }
    host_.transcript_.Complete(sequence, outcome);
    // The waits the host itself shut the plugin down inside are only noted. Waits the plugin left
    // open and subscriptions it did not give up are faults.
    for (const std::string& label : report.endedByShutdown) {
        host_.Note("the wait '" + label +
                       "' was open when the host shut the plugin down inside it: it ends with "
                       "Finalizing, unclosed",
                   clientHandle_);
    }
    for (const std::string& label : leftOpen) {
        host_.Fault("the wait '" + label + "' is still open after ShutdownPlugin returned",
                    clientHandle_);
    }
    for (const std::string& name : report.leftSubscribed) {
        host_.Fault("still subscribed to " + name + " after ShutdownPlugin returned",
                    clientHandle_);
    }
    return report;
}

// Closes the library at most once: a running plugin is refused and must go through Shutdown first,
// and a second call is refused whether or not the first close succeeded.
MaybeType<Failure, void> HostedPlugin::Unload() {
    bool neverInitialised = false;
    {
        std::lock_guard lock(host_.mutex_);
        if (state_ == PluginState::Running) {
            return Failure("Unload refused: the plugin is still running");
        }
        if (state_ == PluginState::Unloaded) {
            return Failure("Unload refused: the library is already closed");
        }
        neverInitialised = state_ == PluginState::Registered;
    }
    if (neverInitialised) {
        // The host holds the plugin object from registration until ShutdownPlugin, the only
        // call that releases it; closing the library without it would leak the object.
        (void)ShutdownNow();
    }
    {
        std::lock_guard lock(host_.mutex_);
        // Set before the library is closed, so that from here on Call and MemoryStats refuse
        // instead of reaching for code that is about to be unmapped.
        state_ = PluginState::Unloaded;
    }
    std::string error;
    bool closed = Platform::CloseSharedLibrary(library_, error);
    library_ = nullptr;
    // The platform's loader counts references, so a successful close can leave the library mapped
    // if something else still holds it. This is asked only after a successful close, and counts as
    // a failure of its own.
    bool mapped = closed && Platform::IsSharedLibraryLoaded(path_.c_str());
    host_.Record(CrossingKind::Unload, this, path_,
                 !closed  ? "refused: " + error
                 : mapped ? "still mapped"
                          : "unmapped");
    if (!closed) {
        return Failure("Couldn't close '" + path_ + "': " + error);
    }
    if (mapped) {
        return Failure("'" + path_ + "' stays mapped after closing");
    }
    return {};
}

FrontEndResponse HostedPlugin::Call(Method method, const std::string& url,
                                    const std::string& body) {
    FrontEndRequest request;
    request.method = method;
    request.url = url;
    request.body = body;
    return Call(request);
}

// Sends one request through the exported callback and copies the response. When the plugin is not
// running or nothing matches, the caller gets a 404 with routed false, and the plugin is never
// entered.
FrontEndResponse HostedPlugin::Call(const FrontEndRequest& request) {
    FrontEndResponse answer;
    std::string what =
        (request.method == Method::Other ? request.methodName
                                         : std::string(HttpMethodName(request.method))) +
        " " + request.url;
    const ExportedFunction* function =
        FindFunction(request.method, request.url, request.methodName);
    if (State() != PluginState::Running || function == nullptr || function->descriptor == nullptr ||
        function->descriptor->callback == nullptr) {
        answer.status = 404;
        answer.failed = true;
        answer.error = State() != PluginState::Running ? "The plugin is not running"
                                                       : "No exported function for " + what;
        host_.Record(CrossingKind::Note, this, "front-end " + what, "not routed: " + answer.error);
        return answer;
    }
    answer.routed = true;
    answer.function = function->name;

    std::string contentType = request.contentType;
    if (contentType.empty() && !request.body.empty()) {
        contentType = "application/json";
    }
    std::vector<HostArgumentEntry> arguments(request.arguments.size());
    for (size_t i = 0; i < request.arguments.size(); ++i) {
        const FrontEndArgument& argument = request.arguments[i];
        // A null name marks a positional argument. The pointer borrows from request, as do those
        // for the URL, the headers and the body, so request must stay unchanged until the callback
        // and the cleanup are done.
        arguments[i].name = argument.name.empty() ? nullptr : argument.name.c_str();
        std::string error;
        // An argument that cannot be converted is reported as a fault, but the call still goes
        // ahead with the same number of arguments.
        if (!Internal::MakeHostValue(argument.value, arguments[i].value, error)) {
            host_.Fault("couldn't pass argument " + std::to_string(i) + ": " + error,
                        clientHandle_);
        }
    }
    std::vector<HostHeaderEntry> headers;
    for (const auto& [name, value] : request.headers) {
        headers.push_back(HostHeaderEntry{name.c_str(), value.c_str()});
    }
    HostRequest hostRequest{};
    hostRequest.method = static_cast<uint32_t>(request.method);
    hostRequest.url = request.url.c_str();
    // Empty lists, an empty body and an empty content type are passed as null, not as a pointer to
    // nothing; the lists and the body have a length of 0 beside it.
    hostRequest.arguments = arguments.empty() ? nullptr : arguments.data();
    hostRequest.argumentCount = static_cast<uint32_t>(arguments.size());
    hostRequest.context = function->descriptor->entry.context;
    hostRequest.headers = headers.empty() ? nullptr : headers.data();
    hostRequest.headerCount = static_cast<uint32_t>(headers.size());
    hostRequest.contentType = contentType.empty() ? nullptr : contentType.c_str();
    hostRequest.body =
        request.body.empty() ? nullptr : reinterpret_cast<const uint8_t*>(request.body.data());
    hostRequest.bodyLength = static_cast<uint32_t>(request.body.size());
    hostRequest.clientHandle = 0;  // the front end is no plugin
    hostRequest.methodName = request.method == Method::Other ? request.methodName.c_str() : nullptr;

    uint32_t depth = 0;
    {
        std::lock_guard lock(host_.mutex_);
        // Taken before the callback and compared at the end: the plugin must close as many waits
        // as it opens on this thread. Starting inside one open wait, a return with 2 open is a
        // fault.
        depth = WaitDepth();
    }
    host_.Record(CrossingKind::FrontEndCall, this, what, request.body);
    // Zeroed, so that fields the callback leaves alone read as null or 0 below.
    HostResponse response{};
    {
        Internal::SilenceWatch::Inside inside(*host_.watch_, "the front-end call " + what);
        function->descriptor->callback(&response, &hostRequest);
    }

    answer.status = response.status;
    // Either the flag or an error text makes the call failed. The value is read only when neither
    // is set; a failure without a text leaves answer.error empty.
    answer.failed = response.result.failed != 0 || response.result.error != nullptr;
    if (response.result.error != nullptr) {
        answer.error = response.result.error;
    } else if (!answer.failed) {
        std::string error;
        if (!Internal::ReadHostValue(response.result.value, answer.body, error)) {
            host_.Fault(what + ": unreadable response value: " + error, clientHandle_);
        }
    }
    // Kept apart from contentType, because Text turns both a null and an empty content type into
    // "".
    answer.contentTypeNull = response.contentType == nullptr;
    answer.contentType = Text(response.contentType);
    for (uint32_t i = 0; i < response.headerCount && response.headers != nullptr; ++i) {
        answer.headers.emplace_back(Text(response.headers[i].name),
                                    Text(response.headers[i].value));
    }
    host_.Record(CrossingKind::FrontEndResponse, this, what, answer.Summary());
    // Must follow all reading from response: the cleanup may free the strings and headers it
    // points to, and by now answer holds its own copies.
    if (response.cleanup != nullptr) {
        Internal::SilenceWatch::Inside inside(*host_.watch_, "the response cleanup of " + what);
        response.cleanup(&response);
    } else {
        host_.Fault(what + ": the response carries no cleanup", clientHandle_);
    }
    // Freed last, once neither the callback nor the cleanup can still be using the values that
    // hostRequest pointed to.
    for (HostArgumentEntry& argument : arguments) {
        FreeHostValue(argument.value);
    }
    uint32_t after = 0;
    {
        std::lock_guard lock(host_.mutex_);
        after = WaitDepth();
    }
    if (after != depth) {
        host_.Fault(what + " returned with " + std::to_string(after) + " waits open, " +
                        std::to_string(depth) + " before",
                    clientHandle_);
    }
    return answer;
}

// Puts a front-end call in the host's queue. done runs only if the call is made, so it is not
// called when the plugin has stopped by then or when ShutdownNow drops the call from the queue.
void HostedPlugin::QueueCall(FrontEndRequest request, Duration delay,
                             std::function<void(const FrontEndResponse&)> done) {
    // Built before the capture below moves request away.
    std::string label = "call " + std::string(HttpMethodName(request.method)) + " " + request.url;
    host_.Enqueue(WorkKind::FrontEndCall, delay, 0, clientHandle_, std::move(label),
                  [this, request = std::move(request), done = std::move(done)] {
                      // The state is tested when the work runs, not when it is queued, since the
                      // plugin may have been shut down in between. Unlike a direct Call, this
                      // leaves no 404 in the transcript.
                      if (State() != PluginState::Running) {
                          return;
                      }
                      FrontEndResponse response = Call(request);
                      if (done) {
                          done(response);
                      }
                  });
}

}  // namespace Ostrel::Host
