#pragma once

// The record of every call across the host boundary, in the order the calls began.
//
// Each Crossing is one call: the host calling the plugin (registration, initialisation, an API
// call, an event delivery, a task callback, shutdown) or the plugin calling the host (one of the
// ten HostApi slots, a stream read), plus the host's own notes and faults. A call that returns a
// reply (a request, an API call) is entered when it begins and completed when it returns, so the
// calls the other side makes meanwhile follow it. A front-end API call gets a second entry,
// FrontEndResponse, when it returns: its waits stand between the two.
//
// Texts are readable forms, not wire forms: values as compact JSON, methods by name, levels by
// their log names. Tests assert on them; the demo prints them (Print shortens long payloads).
// All methods are safe to call from several threads.
//
// By default every entry is kept. A run too long for that (a soak) keeps only the latest ones
// (KeepLatest): entries, texts, marks and printing then cover those, while sequence numbers and
// the counts by kind still count every entry.

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace Ostrel::Host {

enum class CrossingKind : uint8_t {
    // The host calls the plugin.
    Load,              // the library opened, its loader found
    Register,          // the loader with the registration record
    Initialize,        // InitializePlugin
    MemoryStats,       // GetPluginMemoryStats
    Shutdown,          // ShutdownPlugin
    Unload,            // the library closed
    DeliverEvent,      // an event callback
    RunCallback,       // a scheduled callback
    FrontEndCall,      // an exported API function's callback
    FrontEndResponse,  // what that call answered
    // The plugin calls the host.
    Log,
    Request,
    HostFunction1,
    PublishEvent,
    Subscribe,
    Unsubscribe,
    ScheduleCallback,
    Yield,
    BeginWait,
    EndWait,
    StreamRead,
    // The host's own entries: what it did by itself, and what went wrong.
    Note,
    Fault,
};
inline constexpr size_t kCrossingKindCount = static_cast<size_t>(CrossingKind::Fault) + 1;

// "Load", "Register", ... as in the enumeration.
[[nodiscard]] const char* CrossingKindName(CrossingKind kind);

struct Crossing {
    uint64_t sequence = 0;  // 1, 2, ... in the order the calls began
    int64_t time = 0;       // virtual nanoseconds since the host started
    CrossingKind kind = CrossingKind::Note;
    uint32_t clientHandle = 0;  // the plugin involved; 0 for the host alone
    uint32_t depth = 0;         // the plugin's open waits when the call began
    uint32_t step = 0;          // the scenario step that caused it; 0 outside a scenario
    std::string subject;        // what the call is about: a name, a URL, a label
    std::string detail;         // its arguments and, once it returned, its outcome

    // subject, and detail after a blank when there is one.
    [[nodiscard]] std::string Text() const;
};

class Transcript {
public:
    // Returns the entry's sequence number, for Complete.
    uint64_t Add(CrossingKind kind, uint32_t clientHandle, uint32_t depth, int64_t time,
                 std::string subject, std::string detail = {});
    // Appends " -> outcome" to the detail of the entry with that sequence number, when it is
    // still kept.
    void Complete(uint64_t sequence, const std::string& outcome);
    // From now on keeps only the latest count entries (at least one), dropping older ones.
    void KeepLatest(size_t count);
    // The step number later entries carry (a scenario's, from 1; 0 for none).
    void SetStep(uint32_t step);

    [[nodiscard]] std::vector<Crossing> Entries() const;
    // Entries whose sequence number is above mark (a value of Mark()).
    [[nodiscard]] std::vector<Crossing> Since(uint64_t mark) const;
    // The sequence number of the latest entry, 0 before the first.
    [[nodiscard]] uint64_t Mark() const;
    // The entries kept.
    [[nodiscard]] size_t Size() const;

    // The Text() of every entry of one kind, in order.
    [[nodiscard]] std::vector<std::string> Texts(CrossingKind kind) const;
    // The kinds of the entries after mark, in order: the shape of a sequence of calls.
    [[nodiscard]] std::vector<CrossingKind> KindsSince(uint64_t mark) const;
    // Every entry of one kind ever added, kept or not.
    [[nodiscard]] size_t Count(CrossingKind kind) const;
    // Whether an entry of that kind holds text in its Text().
    [[nodiscard]] bool Contains(CrossingKind kind, const std::string& text) const;

    // One line per entry: time in seconds, the plugin, the step in brackets when there is one,
    // the kind indented by the wait depth, subject and detail, payloads longer than maxDetail
    // characters cut with "...".
    void Print(std::ostream& out, size_t maxDetail = 160) const;
    [[nodiscard]] static std::string Line(const Crossing& crossing, size_t maxDetail);
    // A JSON array of {sequence, time (seconds), step, kind, client, depth, subject, detail};
    // a front-end response also has its "status" and its "body" or "error" as members.
    [[nodiscard]] std::string ToJson() const;

private:
    // The kept entry of a sequence number, or null.
    Crossing* Find(uint64_t sequence);

    mutable std::mutex mutex_;
    std::deque<Crossing> entries_;
    uint64_t dropped_ = 0;  // entries no longer kept, all older than the kept ones
    size_t kept_ = std::numeric_limits<size_t>::max();
    std::array<uint64_t, kCrossingKindCount> counts_{};
    uint32_t step_ = 0;
};

}  // namespace Ostrel::Host
