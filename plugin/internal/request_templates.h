#pragma once

// AppModule's templates for requests to other plugins; included at the end of
// plugin/app_module.h.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "abi/host_boundary.h"
#include "api/http_method.h"
#include "binding/bridge/host_value_conversion.h"
#include "binding/converters/composite_converters.h"
#include "binding/value/binding_result.h"
#include "plugin/app_module.h"
#include "plugin/failure_builders.h"

namespace Ostrel {
namespace Internal {

// The argument array of one request. It owns the host values it made and frees them when the
// request is over, sent or not.
class RequestArguments {
public:
    RequestArguments() = default;
    RequestArguments(const RequestArguments&) = delete;
    RequestArguments& operator=(const RequestArguments&) = delete;
    ~RequestArguments();

    void Reserve(size_t count) { entries_.reserve(count); }
    // Appends the native argument as a positional entry; false with the message when it does
    // not convert.
    template <typename T>
    [[nodiscard]] bool Add(const T& native, BindingRegistry* registry, std::string& error) {
        if constexpr (std::is_convertible_v<const T&, const char*>) {
            return AddValue(ConvertToValue(registry, std::string(native)), registry, error);
        } else {
            return AddValue(ConvertToValue(registry, native), registry, error);
        }
    }

    [[nodiscard]] const HostArgumentEntry* Data() const {
        return entries_.empty() ? nullptr : entries_.data();
    }
    [[nodiscard]] uint32_t Count() const { return static_cast<uint32_t>(entries_.size()); }

private:
    [[nodiscard]] bool AddValue(const BindingResult& value, BindingRegistry* registry,
                                std::string& error);

    std::vector<HostArgumentEntry> entries_;
};

// Calls the response's cleanup once when the caller is done with it.
class ResponseCleanup {
public:
    explicit ResponseCleanup(HostResponse* response) : response_(response) {}
    ResponseCleanup(const ResponseCleanup&) = delete;
    ResponseCleanup& operator=(const ResponseCleanup&) = delete;
    ~ResponseCleanup();

private:
    HostResponse* response_;
};

// Converts the arguments in order, stopping at the first that fails.
template <typename... Args>
[[nodiscard]] bool SerializeCallArguments(RequestArguments& out,
                                          [[maybe_unused]] BindingRegistry* registry,
                                          [[maybe_unused]] std::string& error,
                                          const Args&... arguments) {
    out.Reserve(sizeof...(Args));
    if constexpr (sizeof...(Args) == 0) {
        (void)registry;
        (void)error;
        return true;
    } else {
        return (out.Add(arguments, registry, error) && ...);
    }
}

// Calls the stream's release once, if the response holds one, and forgets it.
void ReleaseStream(HostResponse* response);

// A failure of a request that never reached the host.
[[nodiscard]] Failure RequestNotSent(HttpMethod method, const std::string& url,
                                     const std::string& error);
// The body of a response that is not streamed, as a value; false with the message when the
// record does not convert.
[[nodiscard]] bool ReadResponseValue(const HostResponse& response, BindingProperty& out,
                                     std::string& error);

}  // namespace Internal

template <typename... Args>
MaybeType<Failure, void> AppModule::SendRequestWithArgs(HostResponse* response, HttpMethod method,
                                                        const std::string& url,
                                                        const Args&... arguments) {
    Internal::RequestArguments entries;
    std::string error;
    if (!Internal::SerializeCallArguments(entries, registry, error, arguments...)) {
        return Internal::RequestNotSent(method, url, error);
    }
    return SendPreparedRequest(response, method, url, entries.Data(), entries.Count());
}

template <typename T, typename... Args>
MaybeType<Failure, T> AppModule::Request(HttpMethod method, const std::string& url,
                                         const Args&... arguments) {
    HostResponse response{};
    Internal::ResponseCleanup cleanup(&response);
    MaybeType<Failure, void> sent = SendRequestWithArgs(&response, method, url, arguments...);
    if (sent.IsFailure()) {
        Internal::ReleaseStream(&response);
        return std::move(sent).GetFailure();
    }
    BindingProperty body;
    if (response.read != nullptr) {
        BindingResult streamed = ReadStream(&response);
        if (!streamed.IsOk()) {
            return MakeFailure(kStreamedResponseFailure, HttpMethodName(method), url,
                               streamed.GetErrorMessage());
        }
        body = std::move(streamed.value);
    } else {
        std::string error;
        if (!Internal::ReadResponseValue(response, body, error)) {
            return MakeFailure(kConvertResponseFailure, HttpMethodName(method), url, error);
        }
    }
    T native{};
    BindingResult status = AssignFromValue(registry, native, body, "<result>");
    if (!status.IsOk()) {
        return MakeFailure(kConvertResponseFailure, HttpMethodName(method), url,
                           status.GetErrorMessage());
    }
    return MaybeType<Failure, T>(std::move(native));
}

template <typename... Args>
MaybeType<Failure, void> AppModule::RequestNoResult(HttpMethod method, const std::string& url,
                                                    const Args&... arguments) {
    HostResponse response{};
    Internal::ResponseCleanup cleanup(&response);
    MaybeType<Failure, void> sent = SendRequestWithArgs(&response, method, url, arguments...);
    Internal::ReleaseStream(&response);
    return sent;
}

}  // namespace Ostrel
