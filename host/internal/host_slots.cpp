/*
 * Turns the calls a plugin makes through its own HostApi table into transcript records, hook runs
 * and changes to the SimulatedHost. Fill wires the table into a Connection; a slot then gets back
 * to its plugin through PluginOf and works inside Guarded, so an exception ends as a fault and a
 * fallback value. A slot typically checks the caller, validates and copies the arguments, records
 * the crossing, runs the hooks and updates shared state under host.mutex_. Hooks run with that
 * mutex released and may change the plugin's state before the slot goes on.
 */
#include "host/internal/host_slots.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "host/internal/latest_kept.h"
#include "host/internal/response_ledger.h"
#include "host/internal/silence_watch.h"
#include "host/internal/value_text.h"
#include "host/simulated_host.h"

namespace Ostrel::Host::Internal {
namespace {

// Runs a slot's body; whatever it throws becomes a fault instead of unwinding into the plugin.
template <typename Result, typename Body>
Result Guarded(SimulatedHost& host, uint32_t clientHandle, const char* slot, Result fallback,
               Body&& body) {
    // The body's result and the fallback share one type, so void slots pass 0 and return 0 from
    // their lambda just to satisfy the template.
    try {
        return body();
    } catch (const std::exception& error) {
        host.Fault(std::string(slot) + " failed inside the host: " + error.what(), clientHandle);
    } catch (...) {
        host.Fault(std::string(slot) + " failed inside the host", clientHandle);
    }
    return fallback;
}

// A std::string must not be built from a null pointer, so a null from the plugin reads as empty
// text. Slots that have to tell null from empty test the pointer themselves.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

// Method::Other takes its name from the request, or "OTHER" when that is null. A number
// HttpMethodName has no name for is shown as it is: 42 would give "method 42".
std::string MethodText(const HostRequest& request) {
    if (request.method == static_cast<uint32_t>(Method::Other)) {
        return request.methodName != nullptr ? request.methodName : "OTHER";
    }
    const char* name = HttpMethodName(request.method);
    return *name != '\0' ? name : "method " + std::to_string(request.method);
}

}  // namespace

// The table is filled by position, so the slots must stand in the order HostApi declares them. The
// services record points into this same Connection, which therefore has to stay at its address
// once filled: a copy would still refer to the old table.
void HostSlots::Fill(Connection& connection, HostedPlugin& plugin, uint32_t clientHandle) {
    connection.api = HostApi{
        &Request,          &HostFunction1, &PublishEvent, &SubscribeEvent, &UnsubscribeEvent,
        &ScheduleCallback, &Yield,         &BeginWait,    &EndWait,        &Log};
    connection.services = HostServices{&connection.api, clientHandle};
    connection.plugin = &plugin;
}

HostedPlugin& HostSlots::PluginOf(HostApi* self) {
    // Valid only for a table that is the first member of a Connection. A table copied elsewhere
    // would make this read a plugin pointer from unrelated memory.
    return *reinterpret_cast<Connection*>(self)->plugin;
}

// Problems with the URL, the handle or an argument are reported as faults, yet the response record
// is still filled, since a void slot can tell the plugin nothing except through that record. Only
// a missing record ends the call early.
void HostSlots::Request(HostApi* self, HostResponse* out, const HostRequest* request) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    Guarded(host, plugin.ClientHandle(), "Request", 0, [&] {
        host.CheckCaller(plugin, "Request");
        if (out == nullptr || request == nullptr) {
            host.Fault("Request without a response or request record", plugin.ClientHandle());
            return 0;
        }
        PeerRequest peer;
        peer.method = request->method;
        peer.url = Text(request->url);
        peer.clientHandle = request->clientHandle;
        std::string what = MethodText(*request) + " " + peer.url;
        // Reported but not refused: the request goes on with an empty URL.
        if (request->url == nullptr) {
            host.Fault("Request without a URL", plugin.ClientHandle());
        }
        // The peer sees the handle the request carried, while faults and the ledger use the
        // plugin's own handle.
        if (request->clientHandle != plugin.ClientHandle()) {
            host.Fault(what + " sent with client handle " + std::to_string(request->clientHandle),
                       plugin.ClientHandle());
        }
        std::string arguments;
        std::string unreadable;
        // A null array counts as zero entries, so the loop below cannot read through it. The
        // claimed count is then reported as unreadable.
        uint32_t count = request->arguments != nullptr ? request->argumentCount : 0;
        if (request->argumentCount > 0 && request->arguments == nullptr) {
            unreadable = "arguments counted but not given";
        }
        // Stops at the first argument that cannot be read. The peer is then left partly filled,
        // which does no harm because it is not passed to AnswerRequest in that case.
        for (uint32_t i = 0; i < count && unreadable.empty(); ++i) {
            const HostArgumentEntry& entry = request->arguments[i];
            peer.argumentNames.push_back(Text(entry.name));
            BindingProperty& value = peer.arguments.emplace_back();
            if (!ReadHostValue(entry.value, value, unreadable)) {
                break;
            }
            // Builds the transcript text as it goes: arguments a and b with the value texts 1 and
            // 2 give "[a=1, b=2]", and an argument without a name shows its value alone. If b is
            // unreadable, the text ends as "[a=1]".
            arguments += arguments.empty() ? "[" : ", ";
            if (entry.name != nullptr) {
                arguments += std::string(entry.name) + "=";
            }
            arguments += ValueText(value);
        }
        if (!arguments.empty()) {
            arguments += "]";
        }
        // Recorded before the hooks and the answer, so whatever they record comes later in the
        // transcript. The sequence number lets Complete add the reply to this entry afterwards.
        uint64_t sequence = host.Record(CrossingKind::Request, &plugin, what, arguments);
        host.RunSlotHooks(plugin, CrossingKind::Request, what);
        PeerReply reply;
        // Unreadable arguments are answered by the host itself with status 400, so the plugin
        // still gets a complete response to clean up.
        if (!unreadable.empty()) {
            host.Fault(what + ": unreadable argument: " + unreadable, plugin.ClientHandle());
            reply = PeerReply::Error(400, "Unreadable request argument: " + unreadable);
        } else {
            reply = host.AnswerRequest(peer);
        }
        host.ledger_->Fill(out, reply, plugin.ClientHandle(), what);
        host.transcript_.Complete(sequence, reply.Summary());
        return 0;
    });
}

// Returns 0 in each case, also after a throw. The first number is the crossing's subject and the
// one hooks get; the second is only its text.
int32_t HostSlots::HostFunction1(HostApi* self, uint32_t first, uint32_t second) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    return Guarded(host, plugin.ClientHandle(), "HostFunction1", 0, [&] {
        host.CheckCaller(plugin, "HostFunction1");
        host.Record(CrossingKind::HostFunction1, &plugin, std::to_string(first),
                    std::to_string(second));
        host.RunSlotHooks(plugin, CrossingKind::HostFunction1, std::to_string(first));
        return 0;
    });
}

// Returns 0 once the event is stored and delivered, and -1 when the caller is refused, the event
// or its name is null, the payload is unreadable or something throws. An event with an unreadable
// payload leaves a fault but no PublishEvent crossing.
int32_t HostSlots::PublishEvent(HostApi* self, const HostEvent* event) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    return Guarded(host, plugin.ClientHandle(), "PublishEvent", -1, [&] {
        if (!host.CheckCaller(plugin, "PublishEvent")) {
            return -1;
        }
        if (event == nullptr || event->eventName == nullptr) {
            host.Fault("PublishEvent without an event or its name", plugin.ClientHandle());
            return -1;
        }
        // Everything is copied now: the plugin frees the record when the call returns.
        PublishedEvent published;
        published.clientHandle = plugin.ClientHandle();
        published.name = event->eventName;
        published.word = event->word;
        // Kept as a plain number for the record; the memory it points to is not read here.
        published.context = reinterpret_cast<uintptr_t>(event->context);
        std::string error;
        if (!ReadHostValue(event->payload, published.payload, error)) {
            host.Fault("PublishEvent " + published.name + ": unreadable payload: " + error,
                       plugin.ClientHandle());
            return -1;
        }
        std::string detail = ValueText(published.payload);
        // Shown as soon as either is set: word 3 with a null context adds " (word 3, context 0)".
        if (published.word != 0 || published.context != 0) {
            detail += " (word " + std::to_string(published.word) + ", context " +
                      std::to_string(published.context) + ")";
        }
        host.Record(CrossingKind::PublishEvent, &plugin, published.name, detail);
        host.RunSlotHooks(plugin, CrossingKind::PublishEvent, published.name);
        // The event is moved into published_ below, so delivery needs its own name and payload. It
        // cannot read them from published_ either, as the lock is gone by then and other events
        // may push the entry out.
        std::string name = published.name;
        BindingProperty payload = published.payload;
        {
            // Adding up what was dropped keeps publishedDropped_ plus the size of published_ equal
            // to the number of events stored so far. The block ends before delivery, so
            // subscribers are not called with the mutex held.
            std::lock_guard lock(host.mutex_);
            host.publishedDropped_ +=
                AppendKeepingLatest(host.published_, std::move(published), host.KeptRecords());
        }
        host.DeliverToSubscribers(name, payload, false);
        return 0;
    });
}

// A subscription is identified by its name and client handle together. Subscribing again with the
// same pair swaps the callback, context and flags and still returns 0.
int32_t HostSlots::SubscribeEvent(HostApi* self, const char* eventName, uint32_t clientHandle,
                                  HostEventCallback callback, void* context, uint32_t flags) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    return Guarded(host, plugin.ClientHandle(), "SubscribeEvent", -1, [&] {
        if (!host.CheckCaller(plugin, "SubscribeEvent")) {
            return -1;
        }
        if (eventName == nullptr || callback == nullptr) {
            host.Fault("SubscribeEvent without a name or callback", plugin.ClientHandle());
            return -1;
        }
        std::string name = eventName;
        // A foreign handle is a fault but not a refusal: the entry is stored under the handle as
        // given, so UnsubscribeEvent must pass the same one to find it.
        if (clientHandle != plugin.ClientHandle()) {
            host.Fault(
                "SubscribeEvent " + name + " with client handle " + std::to_string(clientHandle),
                plugin.ClientHandle());
        }
        uint64_t sequence =
            host.Record(CrossingKind::Subscribe, &plugin, name, "flags " + std::to_string(flags));
        host.RunSlotHooks(plugin, CrossingKind::Subscribe, name);
        bool replaced = false;
        bool gone = false;
        {
            // The state check and the table change share one lock, after the hooks have run.
            // Testing the state earlier would miss a shutdown made by a hook.
            std::lock_guard lock(host.mutex_);
            // Shut down from inside the call: there is no plugin left to subscribe.
            gone = plugin.state_ != PluginState::Running;
            Subscription entry{name, clientHandle, flags, callback, context};
            for (Subscription& existing : host.subscriptions_) {
                if (!gone && existing.name == name && existing.clientHandle == clientHandle) {
                    // Overwritten in place, so the subscription keeps its position in the table.
                    existing = entry;
                    replaced = true;
                }
            }
            if (!gone && !replaced) {
                host.subscriptions_.push_back(entry);
            }
        }
        if (gone) {
            host.transcript_.Complete(sequence, "dropped: the plugin was shut down meanwhile");
            return -1;
        }
        if (replaced) {
            host.transcript_.Complete(sequence, "replaces");
        }
        return 0;
    });
}

// Returns 0 also when there was nothing to remove; only the transcript entry then says "not
// subscribed". A refused caller, a null name or a throw gives -1.
int32_t HostSlots::UnsubscribeEvent(HostApi* self, const char* eventName, uint32_t clientHandle) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    return Guarded(host, plugin.ClientHandle(), "UnsubscribeEvent", -1, [&] {
        if (!host.CheckCaller(plugin, "UnsubscribeEvent")) {
            return -1;
        }
        if (eventName == nullptr) {
            host.Fault("UnsubscribeEvent without a name", plugin.ClientHandle());
            return -1;
        }
        std::string name = eventName;
        uint64_t sequence = host.Record(CrossingKind::Unsubscribe, &plugin, name);
        host.RunSlotHooks(plugin, CrossingKind::Unsubscribe, name);
        bool found = false;
        {
            std::lock_guard lock(host.mutex_);
            auto& table = host.subscriptions_;
            for (auto it = table.begin(); it != table.end(); ++it) {
                if (it->name == name && it->clientHandle == clientHandle) {
                    // The erase invalidates the iterator, so the loop has to end here. One match
                    // is enough, as SubscribeEvent replaces an entry with the same name and handle
                    // instead of adding a second.
                    table.erase(it);
                    found = true;
                    break;
                }
            }
            // Noted even when no subscription was found, so the list holds the names the plugin
            // asked to drop during shutdown, not the ones really removed.
            if (plugin.shuttingDown_) {
                plugin.unsubscribedDuringShutdown_.push_back(name);
            }
        }
        if (!found) {
            host.transcript_.Complete(sequence, "not subscribed");
        }
        return 0;
    });
}

// Returns the id of the queued callback, or 0 when nothing was queued because the caller was
// refused, the callback was null or something threw.
uint64_t HostSlots::ScheduleCallback(HostApi* self, const char* label, HostTaskCallback callback,
                                     void* context, double delaySeconds, uint32_t reserved) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    return Guarded(host, plugin.ClientHandle(), "ScheduleCallback", uint64_t{0}, [&] {
        std::string text = Text(label);
        if (!host.CheckCaller(plugin, "ScheduleCallback")) {
            return uint64_t{0};
        }
        if (callback == nullptr) {
            host.Fault("ScheduleCallback " + text + " without a callback", plugin.ClientHandle());
            return uint64_t{0};
        }
        double delay = delaySeconds;
        // NaN compares false with everything, so the sign test alone would let it through. A delay
        // of -2 or infinity is reported and then treated as 0.
        if (!std::isfinite(delay) || delay < 0.0) {
            host.Fault("ScheduleCallback " + text + " with the delay " + std::to_string(delay),
                       plugin.ClientHandle());
            delay = 0.0;
        }
        uint64_t id = 0;
        {
            // Taken only after the checks, so a refused call uses up no id.
            std::lock_guard lock(host.mutex_);
            id = host.nextCallbackId_++;
        }
        char detail[96];
        // A delay of 1.5 with id 7 gives "in 1.500s (id 7)", or "in 1.500s (id 7, reserved set)"
        // when reserved is not 0. A huge delay can need hundreds of digits; snprintf cuts the text
        // to the buffer.
        std::snprintf(detail, sizeof detail, "in %.3fs (id %llu%s)", delay,
                      static_cast<unsigned long long>(id), reserved != 0 ? ", reserved set" : "");
        host.Record(CrossingKind::ScheduleCallback, &plugin, text, detail);
        host.RunSlotHooks(plugin, CrossingKind::ScheduleCallback, text);
        // The queued work keeps this pointer and the plugin's raw context, not copies, so both
        // must still be valid if the callback runs.
        HostedPlugin* target = &plugin;
        // A delay past the clock's end is due at its end.
        host.Enqueue(WorkKind::Callback, VirtualClock::FromSeconds(delay), 0, plugin.ClientHandle(),
                     text, [target, text, callback, context] {
                         // The plugin may have been shut down between scheduling and running, and
                         // its code must not be entered then. The check comes before the record,
                         // so a skipped callback leaves no RunCallback crossing.
                         if (target->State() != PluginState::Running) {
                             return;
                         }
                         target->host_.Record(CrossingKind::RunCallback, target, text);
                         // Stays in scope until the callback returns, so the watch has the
                         // callback's name for as long as plugin code is running.
                         SilenceWatch::Inside inside(*target->host_.watch_, "the callback " + text);
                         callback(context);
                     });
        return id;
    });
}

// Makes no record of its own here: the hooks run first, with an empty subject, and OnYield
// follows.
int32_t HostSlots::Yield(HostApi* self) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    return Guarded(host, plugin.ClientHandle(), "Yield", 0, [&] {
        host.CheckCaller(plugin, "Yield");
        host.RunSlotHooks(plugin, CrossingKind::Yield, "");
        host.OnYield(plugin);
        return 0;
    });
}

void HostSlots::BeginWait(HostApi* self, const char* label, uint32_t reserved) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    Guarded(host, plugin.ClientHandle(), "BeginWait", 0, [&] {
        host.CheckCaller(plugin, "BeginWait");
        std::string text = Text(label);
        host.Record(CrossingKind::BeginWait, &plugin, text, reserved != 0 ? "(reserved set)" : "");
        {
            // The wait is opened before the hooks run, so a hook on BeginWait already finds it
            // open.
            std::lock_guard lock(host.mutex_);
            plugin.OpenWait(text);
        }
        host.RunSlotHooks(plugin, CrossingKind::BeginWait, text);
        return 0;
    });
}

// Closes the wait before recording, the reverse of BeginWait, because the label to record comes
// from the wait being closed.
int32_t HostSlots::EndWait(HostApi* self) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    return Guarded(host, plugin.ClientHandle(), "EndWait", 0, [&] {
        host.CheckCaller(plugin, "EndWait");
        std::string label;
        bool open = false;
        {
            std::lock_guard lock(host.mutex_);
            open = plugin.CloseWait(label);
        }
        // An unmatched call is a fault, but it is still recorded, its hooks still run and the
        // plugin still gets 0.
        if (!open) {
            host.Fault("EndWait without an open wait", plugin.ClientHandle());
        }
        host.Record(CrossingKind::EndWait, &plugin, label);
        host.RunSlotHooks(plugin, CrossingKind::EndWait, label);
        return 0;
    });
}

// A null text is logged as an empty line. A refused caller gets -1, while a throw gives the
// fallback 0.
int32_t HostSlots::Log(HostApi* self, int32_t level, const char* text) {
    HostedPlugin& plugin = PluginOf(self);
    SimulatedHost& host = plugin.host_;
    return Guarded(host, plugin.ClientHandle(), "Log", 0, [&] {
        std::string line = Text(text);
        if (!host.CheckCaller(plugin, "Log")) {
            return -1;
        }
        // The level's name is the subject and the line is the text, yet the hooks below are given
        // the line.
        host.Record(CrossingKind::Log, &plugin, LogLevelName(level), line);
        {
            std::lock_guard lock(host.mutex_);
            // The number of dropped lines is ignored, so unlike published events no total is kept.
            AppendKeepingLatest(host.logs_, LogLine{plugin.ClientHandle(), level, line},
                                host.KeptRecords());
        }
        host.RunSlotHooks(plugin, CrossingKind::Log, line);
        return 0;
    });
}

}  // namespace Ostrel::Host::Internal
