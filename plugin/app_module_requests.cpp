// AppModule: requests to other plugins and streamed bodies.

#include <algorithm>
#include <cstdint>
#include <string>

#include "binding/bridge/host_value_conversion.h"
#include "binding/codecs/json_reader.h"
#include "plugin/app_module.h"
#include "plugin/internal/stream_read_limits.h"
#include "plugin/steady_clock.h"

namespace Ostrel {
namespace {

// The host hands a streamed body over in pieces of at most this size.
constexpr uint32_t kStreamChunkSize = 4096;
// An announced length is the host's word, not a promise: beyond this the text grows as the
// data comes instead of being reserved up front.
constexpr uint32_t kMaxStreamReservation = 1u << 20;

constexpr const char kStreamReadError[] = "Stream read error";

}  // namespace

namespace Internal {

// Frees the host values collected by AddValue. That method appends an entry only after its
// conversion succeeded, so a failed conversion leaves nothing here to free.
RequestArguments::~RequestArguments() {
    for (HostArgumentEntry& entry : entries_) {
        FreeHostValue(entry.value);
    }
}

// Takes a conversion result rather than a plain value, so a failed conversion passes its message
// through unchanged. On false, error is set and no entry was added; arguments added earlier stay
// and are freed by the destructor.
bool RequestArguments::AddValue(const BindingResult& value, BindingRegistry* registry,
                                std::string& error) {
    if (!value.IsOk()) {
        error = value.GetErrorMessage();
        return false;
    }
    HostArgumentEntry entry{};
    HostValueResult failure{};
    if (!ToHostValue(failure, entry.value, value.value, registry)) {
        error = failure.error != nullptr ? failure.error : "";
        FreeHostValueResult(failure);
        return false;
    }
    entries_.push_back(entry);
    return true;
}

// Hands the response back to the host when the scope ends, so texts and values read from it must
// be copied or converted before then. A response without a cleanup callback is left alone.
ResponseCleanup::~ResponseCleanup() {
    if (response_->cleanup != nullptr) {
        response_->cleanup(response_);
    }
}

void ReleaseStream(HostResponse* response) {
    // The pointer is cleared before the call, so a second ReleaseStream on the same response does
    // nothing and the stream is released once.
    if (HostStreamRelease release = response->release; release != nullptr) {
        response->release = nullptr;
        release(response->stream);
    }
}

Failure RequestNotSent(HttpMethod method, const std::string& url, const std::string& error) {
    return MakeFailure(kRequestNotSentCode, kRequestNotSentFailure, HttpMethodName(method), url,
                       error);
}

bool ReadResponseValue(const HostResponse& response, BindingProperty& out, std::string& error) {
    HostValueResult failure{};
    if (FromHostValue(failure, out, response.result.value, "<result>")) {
        return true;
    }
    // The text is copied out first, because freeing the result ends its lifetime.
    error = failure.error != nullptr ? failure.error : "";
    FreeHostValueResult(failure);
    return false;
}

}  // namespace Internal

MaybeType<Failure, void> AppModule::SendRequest(HostResponse* response, HttpMethod method,
                                                const std::string& url) {
    return SendPreparedRequest(response, method, url, nullptr, 0);
}

// Success here means that the host reported no error text; the status alone does not decide. A
// response with status 404 and a null error returns success, and a caller that cares must look at
// the status itself.
MaybeType<Failure, void> AppModule::SendPreparedRequest(HostResponse* response, HttpMethod method,
                                                        const std::string& url,
                                                        const HostArgumentEntry* arguments,
                                                        uint32_t count) {
    const char* methodName = HttpMethodName(method);
    if (HostTable() == nullptr) {
        return MakeFailure(0, kErrorResponseFailure, methodName, url, "No host services");
    }
    HostRequest request{};
    request.method = static_cast<uint32_t>(method);
    request.url = url.c_str();
    // With a count of 0 the host gets a null pointer, whatever the caller passed.
    request.arguments = count != 0 ? arguments : nullptr;
    request.argumentCount = count;
    request.clientHandle = clientHandle;
    CallHostRequest(response, &request);
    if (response->result.error != nullptr) {
        return MakeFailure(static_cast<int32_t>(response->status), kErrorResponseFailure,
                           methodName, url, response->result.error);
    }
    return {};
}

BindingResult AppModule::ReadStream(HostResponse* response) {
    struct Release {
        HostResponse* response;
        ~Release() { Internal::ReleaseStream(response); }
    } release{response};
    if (response->read == nullptr) {
        return BindingResult::Error(kStreamReadError);
    }
    std::string text;
    text.reserve(std::min(static_cast<uint32_t>(response->streamLength & 0xFFFFFFFFu),
                          kMaxStreamReservation));
    char buffer[kStreamChunkSize];
    uint64_t pieces = 0;
    // Where the current stretch began: the body's size and the time (stream_read_limits.h).
    uint64_t stretchFrom = 0;
    SteadyClock::time_point stretchStart = SteadyClock::now();
    for (;;) {
        // Shut down inside the request or a yield: no more reads, or a peer that keeps answering
        // "more follows" would keep this loop calling the host for ever.
        if (IsFinalizing()) {
            return BindingResult::Error(kStreamReadError);
        }
        uint32_t count = kStreamChunkSize;
        uint8_t more = 1;
        // A count beyond the buffer would read past it.
        if (!response->read(response->stream, buffer, &count, &more) || count > kStreamChunkSize) {
            return BindingResult::Error(kStreamReadError);
        }
        if (count > kMaxStreamedBodyBytes - text.size()) {
            return BindingResult::Error(kStreamReadError);
        }
        text.append(buffer, count);
        if (more == 0) {
            break;
        }
        pieces += count != 0 ? 1 : 0;
        const SteadyClock::time_point now = SteadyClock::now();
        const Internal::StreamReadProgress progress{pieces, text.size(), text.size() - stretchFrom,
                                                    now - stretchStart};
        if (!Internal::MayReadStreamAgain(progress)) {
            return BindingResult::Error(kStreamReadError);
        }
        if (Internal::EndsStreamStretch(progress)) {
            stretchFrom = text.size();
            stretchStart = now;
        }
        if (count < kStreamChunkSize) {
            YieldOnce();
        }
    }
    return ParseJson(text);
}

void AppModule::YieldOnce() {
    if (IsFinalizing()) {
        return;
    }
    BeginWait("Wait: yield", 0);
    Yield();
    if (!IsFinalizing()) {
        EndWait();
    }
}

}  // namespace Ostrel
