/*
 * Builds the replies and stream chunks that simulated peers hand out, and renders a reply as one
 * line of text. Value, Error and Stream each fill one kind of content and leave the others at
 * their defaults, which is how Summary tells them apart.
 */
#include "host/peer_reply.h"

#include "host/internal/value_text.h"

namespace Ostrel::Host {

StreamChunk StreamChunk::Failing() {
    StreamChunk chunk;
    chunk.fail = true;
    return chunk;
}

StreamChunk StreamChunk::Claiming(std::string data, uint32_t count, bool moreFollows) {
    StreamChunk chunk(std::move(data), moreFollows);
    chunk.reportedCount = count;
    return chunk;
}

// The index counts all arguments, named ones included.
const BindingProperty& PeerRequest::Argument(size_t i) const {
    return i < arguments.size() ? arguments[i] : BindingProperty::EmptyValue();
}

PeerReply PeerReply::Value(BindingProperty body, uint32_t status) {
    PeerReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

PeerReply PeerReply::Error(uint32_t status, std::string text) {
    PeerReply reply;
    reply.status = status;
    reply.error = std::move(text);
    return reply;
}

PeerReply PeerReply::Stream(StreamScript script, uint32_t status) {
    PeerReply reply;
    reply.status = status;
    reply.stream = std::move(script);
    return reply;
}

// An error hides a stream or body set beside it, and a stream hides a body. An endless script with
// 2 chunks reads "200 endless stream of 2 chunks": the scripted chunks are counted, not the reads.
std::string PeerReply::Summary() const {
    std::string summary = std::to_string(status);
    if (!error.empty()) {
        return summary + " error: " + error;
    }
    if (stream) {
        return summary + (stream->endless ? " endless" : "") + " stream of " +
               std::to_string(stream->chunks.size()) + " chunks";
    }
    return summary + " " + Internal::ValueText(body);
}

}  // namespace Ostrel::Host
