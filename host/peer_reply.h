#pragma once

// What a simulated peer answers to one request of a plugin. The host turns it into the
// HostResponse the plugin reads: the body as a value, or an error text with a status, or a
// streamed body the plugin reads chunk by chunk through the response's read callback.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "binding/value/binding_property.h"

namespace Ostrel::Host {

// One read of a streamed body: the bytes it hands over and whether more follow. A chunk longer
// than the reader's buffer is handed over in pieces. fail makes the read return false;
// reportedCount makes it claim a byte count other than what it wrote, to test a reader's
// bounds (it never writes past the buffer).
struct StreamChunk {
    StreamChunk() = default;
    StreamChunk(std::string data, bool moreFollows) : bytes(std::move(data)), more(moreFollows) {}
    [[nodiscard]] static StreamChunk Failing();
    [[nodiscard]] static StreamChunk Claiming(std::string data, uint32_t count, bool moreFollows);

    std::string bytes;
    bool more = false;
    bool fail = false;
    std::optional<uint32_t> reportedCount;
};

struct StreamScript {
    std::vector<StreamChunk> chunks;
    uint64_t announcedLength = 0;  // the response's streamLength
    // A peer that never ends: after the chunks, the last one again and again, each time with
    // more following.
    bool endless = false;
};

// A plugin's request as a peer sees it: the values are copies of the request's arguments.
struct PeerRequest {
    uint32_t method = 0;
    std::string url;
    std::vector<std::string> argumentNames;  // "" for a positional argument
    std::vector<BindingProperty> arguments;
    uint32_t clientHandle = 0;

    // The positional argument i, or the empty value.
    [[nodiscard]] const BindingProperty& Argument(size_t i) const;
};

struct PeerReply {
    uint32_t status = 200;
    BindingProperty body;
    std::string error;  // non-empty: the request failed with this text
    std::optional<StreamScript> stream;
    std::string contentType;

    [[nodiscard]] static PeerReply Value(BindingProperty body, uint32_t status = 200);
    [[nodiscard]] static PeerReply Error(uint32_t status, std::string text);
    [[nodiscard]] static PeerReply Stream(StreamScript script, uint32_t status = 200);
    // "200 {json}", "404 error: text" or "200 stream of 3 chunks": the transcript's form.
    [[nodiscard]] std::string Summary() const;
};

// What became of the responses the host filled for a plugin's requests.
struct ResponseCounts {
    size_t filled = 0;
    size_t cleanedUp = 0;  // cleanup calls on responses the host held
    size_t streams = 0;
    size_t released = 0;  // release calls on streams
    size_t reads = 0;     // read calls on streams
};

}  // namespace Ostrel::Host
