/*
 * Fills a plugin's response records from the host's replies and follows each one until the plugin
 * has given it back. Fill puts callbacks into the record and registers its address; the plugin
 * later calls Cleanup with that address, and Read and Release with the StreamState it was handed.
 * The registry and the list of ledgers are shared by all ledgers under registryMutex, while
 * tickets, streams and counts belong to one ledger under its own mutex_. The two mutexes are not
 * held together, and faults are raised after both are released.
 */
#include "host/internal/response_ledger.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "host/internal/value_text.h"
#include "host/simulated_host.h"

namespace Ostrel::Host::Internal {

// Owned by the ledger's streams_ and guarded by its mutex_. A release only counts up and does not
// free it, so a late read or a second release still finds valid memory.
struct StreamState {
    ResponseLedger* ledger = nullptr;
    uint32_t clientHandle = 0;
    std::string what;
    StreamScript script;
    size_t chunk = 0;
    size_t offset = 0;  // within the current chunk
    // Counts refused reads too; Outstanding asks for a release once this is above 0.
    size_t reads = 0;
    bool ended = false;
    uint32_t releases = 0;
};

// Owns the content type text that the plugin's record points to. Tickets are held by pointer, so
// the text stays where it is when tickets_ grows.
struct ResponseLedger::Ticket {
    uint32_t clientHandle = 0;
    std::string what;
    std::string contentType;
    bool cleanedUp = false;
};

namespace {

struct Registration {
    ResponseLedger* ledger;
    void* ticket;
};

// Cleanup callbacks carry nothing but the response's address, so the responses out there are
// found by address. The latest ledger hears of cleanups for responses nobody holds.
std::mutex registryMutex;
// Call only with registryMutex held; the same goes for Ledgers. Ledgers are listed in the order
// they were made, so the last one is the latest still alive.
std::unordered_map<const HostResponse*, Registration>& Registry() {
    static std::unordered_map<const HostResponse*, Registration> registry;
    return registry;
}
std::vector<ResponseLedger*>& Ledgers() {
    static std::vector<ResponseLedger*> ledgers;
    return ledgers;
}

// Compares raw bytes, padding included, so a record cleared member by member may still count as
// not zeroed.
bool IsZero(const HostResponse& response) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&response);
    return std::all_of(bytes, bytes + sizeof response, [](unsigned char b) { return b == 0; });
}

}  // namespace

struct LedgerCallbacks {
    static void Cleanup(HostResponse* response);
    static bool Read(void* stream, void* buffer, uint32_t* count, uint8_t* more);
    static void Release(void* stream);
};

ResponseLedger::ResponseLedger(SimulatedHost& host) : host_(host) {
    std::lock_guard lock(registryMutex);
    Ledgers().push_back(this);
}

ResponseLedger::~ResponseLedger() {
    std::lock_guard lock(registryMutex);
    // Drops this ledger's registrations, as a later cleanup would otherwise reach a destroyed
    // ledger. Such a cleanup is then handled as one for an unknown response.
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end();) {
        it = it->second.ledger == this ? registry.erase(it) : std::next(it);
    }
    auto& ledgers = Ledgers();
    ledgers.erase(std::find(ledgers.begin(), ledgers.end(), this));
}

// An error in the reply wins over a stream, and a stream over a body. Status, content type and
// cleanup are set in all three cases, so error responses need a cleanup as well.
void ResponseLedger::Fill(HostResponse* out, const PeerReply& reply, uint32_t clientHandle,
                          const std::string& what) {
    // Reported, then cleared so that filling can go on. What stood in the record is overwritten,
    // not freed.
    if (!IsZero(*out)) {
        host_.Fault("the response record for " + what + " was not zeroed", clientHandle);
        std::memset(static_cast<void*>(out), 0, sizeof *out);
    }
    auto ticket = std::make_unique<Ticket>();
    ticket->clientHandle = clientHandle;
    ticket->what = what;
    ticket->contentType = reply.contentType.empty() ? "application/json" : reply.contentType;
    if (!reply.error.empty()) {
        SetHostValueResultError(out->result, reply.error);
    } else if (reply.stream) {
        auto stream = std::make_unique<StreamState>();
        stream->ledger = this;
        stream->clientHandle = clientHandle;
        stream->what = what;
        // The script is copied, because the reply may be gone by the time the plugin reads the
        // stream.
        stream->script = *reply.stream;
        out->read = &LedgerCallbacks::Read;
        out->release = &LedgerCallbacks::Release;
        out->streamLength = reply.stream->announcedLength;
        out->stream = stream.get();
        std::lock_guard lock(mutex_);
        streams_.push_back(std::move(stream));
        ++counts_.streams;
    } else {
        std::string error;
        // A body that cannot be turned into a host value becomes an error result, while the
        // reply's status is kept.
        if (!MakeHostValue(reply.body, out->result.value, error)) {
            SetHostValueResultError(out->result, error);
        }
    }
    out->status = reply.status;
    out->contentType = ticket->contentType.c_str();
    out->cleanup = &LedgerCallbacks::Cleanup;
    // Taken before the ticket is moved into tickets_, for the registration below.
    Ticket* held = ticket.get();
    {
        std::lock_guard lock(mutex_);
        ++counts_.filled;
        tickets_.push_back(std::move(ticket));
    }
    std::lock_guard lock(registryMutex);
    // Reusing a record without cleaning it up replaces its registration. The earlier ticket then
    // stays open, and Outstanding reports it.
    Registry()[out] = Registration{this, held};
}

void ResponseLedger::ForgetCleanedUp() {
    std::lock_guard lock(mutex_);
    // Stays set, so later cleanups free their tickets at once. Outstanding gives the same answer
    // either way, as it skips cleaned-up tickets.
    forgetCleanedUp_ = true;
    std::erase_if(tickets_,
                  [](const std::unique_ptr<Ticket>& ticket) { return ticket->cleanedUp; });
}

ResponseLedger::Counts ResponseLedger::GetCounts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

std::vector<std::string> ResponseLedger::Outstanding() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> outstanding;
    for (const auto& ticket : tickets_) {
        if (!ticket->cleanedUp) {
            outstanding.push_back(ticket->what + ": response never cleaned up");
        }
    }
    for (const auto& stream : streams_) {
        // A body nobody reads needs no release.
        if (stream->reads > 0 && stream->releases == 0) {
            outstanding.push_back(stream->what + ": stream never released");
        }
    }
    return outstanding;
}

void LedgerCallbacks::Cleanup(HostResponse* response) {
    Registration found{nullptr, nullptr};
    ResponseLedger* latest = nullptr;
    {
        std::lock_guard lock(registryMutex);
        auto it = Registry().find(response);
        if (it != Registry().end()) {
            found = it->second;
            // Removed before anything is freed, so a second cleanup of the same record finds
            // nothing and does not free the value again.
            Registry().erase(it);
        } else if (!Ledgers().empty()) {
            latest = Ledgers().back();
        }
    }
    if (found.ledger == nullptr) {
        if (latest != nullptr) {
            latest->host_.Fault("cleanup of a response the host does not hold (a second cleanup?)");
        }
        return;
    }
    FreeHostValueResult(response->result);
    // Leaves the record zeroed as Fill expects, so the plugin can use it for another request. A
    // stream is not touched and still needs its own release.
    std::memset(static_cast<void*>(response), 0, sizeof *response);
    std::lock_guard lock(found.ledger->mutex_);
    auto* ticket = static_cast<ResponseLedger::Ticket*>(found.ticket);
    ticket->cleanedUp = true;
    ++found.ledger->counts_.cleanedUp;
    if (found.ledger->forgetCleanedUp_) {
        std::erase_if(found.ledger->tickets_,
                      [ticket](const std::unique_ptr<ResponseLedger::Ticket>& held) {
                          return held.get() == ticket;
                      });
    }
}

// On entry count holds the buffer's capacity, on return the number of bytes reported. False means
// a failing chunk or a refused read; a read past the end is a fault too, but returns true with 0
// bytes and no more data.
bool LedgerCallbacks::Read(void* stream, void* buffer, uint32_t* count, uint8_t* more) {
    auto* state = static_cast<StreamState*>(stream);
    ResponseLedger& ledger = *state->ledger;
    // Only the cleanup and the release may follow the plugin's shutdown.
    const HostedPlugin* reader = ledger.host_.FindPlugin(state->clientHandle);
    // A handle with no plugin behind it counts as running, so its reads are not refused for
    // shutdown.
    const PluginState readerState = reader != nullptr ? reader->State() : PluginState::Running;
    std::string fault;
    std::string outcome;
    bool result = true;
    {
        std::lock_guard lock(ledger.mutex_);
        ++state->reads;
        ++ledger.counts_.reads;
        if (readerState == PluginState::ShutDown || readerState == PluginState::Unloaded) {
            fault = "a stream read after ShutdownPlugin returned";
            // The pointers are tested before the branches below that write through them.
            result = false;
        } else if (count == nullptr || more == nullptr || buffer == nullptr) {
            fault = "a stream read without a buffer, count or flag";
            result = false;
        } else if (state->releases > 0) {
            fault = "a stream read after its release";
            result = false;
        } else if (state->ended || state->chunk >= state->script.chunks.size()) {
            fault = "a stream read after the stream said no more data follows";
            *count = 0;
            *more = 0;
        } else {
            const StreamChunk& chunk = state->script.chunks[state->chunk];
            if (chunk.fail) {
                result = false;
                state->ended = true;
                outcome = "fails";
            } else {
                uint32_t capacity = *count;
                size_t left = chunk.bytes.size() - state->offset;
                // A read stays within one chunk: 10 bytes read with a capacity of 4 come as 4, 4
                // and 2, and the next read starts the following chunk.
                uint32_t given = static_cast<uint32_t>(std::min<size_t>(capacity, left));
                std::memcpy(buffer, chunk.bytes.data() + state->offset, given);
                state->offset += given;
                bool moreData = true;
                bool chunkDone = state->offset == chunk.bytes.size();
                if (chunkDone) {
                    // In an endless script the last chunk is served again from its start: the
                    // index stays and only the offset goes back to 0.
                    const bool repeat =
                        state->script.endless && state->chunk + 1 == state->script.chunks.size();
                    // A chunk whose more is false ends the stream even if further chunks follow it
                    // in the script.
                    moreData = chunk.more || repeat;
                    state->chunk += repeat ? 0 : 1;
                    state->offset = 0;
                }
                *count = chunkDone && chunk.reportedCount ? *chunk.reportedCount : given;
                *more = moreData ? 1 : 0;
                state->ended = !moreData;
                // Shows the count told to the plugin, which a finished chunk may override: 10
                // bytes copied with a reportedCount of 12 read "12 bytes".
                outcome = std::to_string(*count) + " bytes" + (moreData ? ", more" : ", end");
            }
        }
    }
    if (!fault.empty()) {
        ledger.host_.Fault(fault + " (" + state->what + ")", state->clientHandle);
        outcome = "refused";
    }
    // Refused and failing reads are recorded as well, so the transcript has an entry for each
    // call.
    ledger.host_.RecordFor(CrossingKind::StreamRead, state->clientHandle, state->what, outcome);
    return result;
}

void LedgerCallbacks::Release(void* stream) {
    auto* state = static_cast<StreamState*>(stream);
    ResponseLedger& ledger = *state->ledger;
    bool twice = false;
    {
        std::lock_guard lock(ledger.mutex_);
        // The first release makes this 1 and passes; the second makes it 2 and is a fault. Both
        // add to the released count.
        twice = ++state->releases > 1;
        ++ledger.counts_.released;
    }
    if (twice) {
        ledger.host_.Fault("a stream released twice (" + state->what + ")", state->clientHandle);
    }
}

}  // namespace Ostrel::Host::Internal
