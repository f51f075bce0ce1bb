#pragma once

// AppModule's templates for service-proxy calls, waits and session invokes; included at the end
// of plugin/app_module.h.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/converters/composite_converters.h"
#include "binding/converters/struct_converter.h"
#include "common/assertion.h"
#include "common/format.h"
#include "plugin/app_module.h"
#include "plugin/failure_builders.h"
#include "plugin/serialize_to_json.h"

namespace Ostrel {

inline constexpr const char kServiceProxyUuidRequestsUrl[] =
    "/kiv-login/v1/service-proxy-uuid-requests";
inline constexpr const char kSessionInvokeUrl[] = "/kiv-login/v1/session/invoke";
// The error of every service-proxy call made once shutdown has begun.
inline constexpr const char kFinalizingError[] = "Finalizing";

// The reply's payload converted to T; the reader's or converter's own message is not kept, and
// the failure names T by its full form.
template <typename T>
[[nodiscard]] MaybeType<Failure, T> DeserializeResponse(const PluginServiceProxyResponse& reply,
                                                        BindingRegistry* registry) {
    BindingResult parsed = ParseJson(reply.payload);
    if (parsed.IsOk()) {
        T native{};
        BindingResult status = AssignFromValue(registry, native, parsed.value, "<value>");
        if (status.IsOk()) {
            return MaybeType<Failure, T>(std::move(native));
        }
    }
    return MakeFailure(kDeserializeResponseFailure, reply.payload,
                       std::string(StaticType<T>::GetFullForm()->name));
}

// What a caller of the service proxy gets for one reply: its error, or its payload as T.
template <typename T>
[[nodiscard]] MaybeType<Failure, T> ServiceProxyResult(const PluginServiceProxyResponse& reply,
                                                       BindingRegistry* registry) {
    // A reply with an error text fails with that text, and its payload is not looked at.
    if (!reply.error.empty()) {
        return Failure(reply.error);
    }
    return DeserializeResponse<T>(reply, registry);
}

// The returned text is the error. Callers take an empty one to mean that the request was accepted
// and its outcome is left to the completion; on the early returns here the completion is destroyed
// without having run.
template <typename Args>
std::string AppModule::SubmitServiceProxyRequest(const std::string& service,
                                                 const std::string& method, const Args& arguments,
                                                 ServiceProxyCompletion completion) {
    if (IsFinalizing()) {
        return kFinalizingError;
    }
    MaybeType<Failure, std::string> text = SerializeToJson(arguments, registry, "");
    if (text.IsFailure()) {
        return text.GetFailure().Message();
    }
    return SubmitSerializedServiceProxyRequest(service, method, text.Value(),
                                               std::move(completion));
}

template <typename T, typename Args>
void AppModule::CallServiceProxy(const std::string& service, const std::string& method,
                                 const Args& arguments,
                                 std::function<void(MaybeType<Failure, T>)> callback) {
    // Service "store" and method "get" give the task label "store.get".
    const std::string label = Format("%1.%2", service, method);
    ServiceProxyCompletion completion = [this, label,
                                         callback](const PluginServiceProxyResponse& reply) {
        // The completion does not call the callback itself but schedules a task due at once. The
        // task holds its own copy of the reply, because the reference is only good during the
        // completion.
        ScheduleTask(
            label, [this, reply, callback] { callback(ServiceProxyResult<T>(reply, registry)); },
            SteadyClock::now());
    };
    const std::string error =
        SubmitServiceProxyRequest(service, method, arguments, std::move(completion));
    // A refused request is reported through the same kind of task, so the callback has one way of
    // being called.
    if (!error.empty()) {
        ScheduleTask(
            label, [callback, error] { callback(MaybeType<Failure, T>(Failure(error))); },
            SteadyClock::now());
    }
}

template <typename T, typename Args>
std::future<MaybeType<Failure, T>> AppModule::CallServiceProxyAsync(const std::string& service,
                                                                    const std::string& method,
                                                                    const Args& arguments) {
    // Shared: the completion must be copyable, the promise is not.
    auto promise = std::make_shared<std::promise<MaybeType<Failure, T>>>();
    std::future<MaybeType<Failure, T>> future = promise->get_future();
    // Captures the registry pointer rather than the module. The closure also shares ownership of
    // the promise: if it is dropped without running, the future ends with a broken promise, which
    // Await turns into a failure during shutdown.
    ServiceProxyCompletion completion =
        [promise, registry = registry](const PluginServiceProxyResponse& reply) {
            promise->set_value(ServiceProxyResult<T>(reply, registry));
        };
    const std::string error =
        SubmitServiceProxyRequest(service, method, arguments, std::move(completion));
    // Relies on a refused submission not running its completion as well, since setting a promise
    // twice throws.
    if (!error.empty()) {
        promise->set_value(Failure(error));
    }
    return future;
}

template <typename T>
MaybeType<Failure, T> AppModule::Await(std::future<MaybeType<Failure, T>> future) {
    // Every path out of here either returns a result or ends in the fatal report: a future
    // without shared state throws already at the poll.
    try {
        if (!future.valid()) {
            FatalFault(kFaultAwaitError);
        }
        bool waited = false;
        while (future.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) {
            // Shut down meanwhile: nothing will complete the future, and the host may be gone,
            // so the wait ends here without another host call, its EndWait included.
            if (IsFinalizing()) {
                return Failure(kFinalizingError);
            }
            if (!waited) {
                waited = true;
                BeginWait(Format("Wait: future<%1>",
                                 StaticType<MaybeType<Failure, T>>::GetFullForm()->name),
                          0);
            }
            Yield();
        }
        // Shut down once the future is ready: its value is still the answer, but the host may be
        // gone, so the wait is left to the host unclosed.
        if (waited && !IsFinalizing()) {
            EndWait();
        }
        return future.get();
    } catch (const std::future_error&) {
        // Shutdown drops pending completions; a wait it cut short ends with a failure.
        if (IsFinalizing()) {
            return Failure(kFinalizingError);
        }
        FatalFault(kFaultAwaitError);
    }
}

// Despite the future, the request runs to its end inside this call, so the future returned is
// already complete and Await gets its result at the first poll.
template <typename P>
std::future<MaybeType<Failure, void>> AppModule::InvokeVarnAsync(const std::string& destination,
                                                                 const std::string& method,
                                                                 const P& parameters) {
    std::promise<MaybeType<Failure, void>> promise;
    std::future<MaybeType<Failure, void>> future = promise.get_future();
    BindingTypeDescriptor* type = BindingRegistry::FindTypeById(StaticType<P>::Get(), registry);
    BindingResult value;
    FromNativeStruct(value, &parameters, type, registry);
    // Parameters that do not convert complete the future with a failure, and no request is made.
    if (!value.IsOk()) {
        promise.set_value(MakeFailure(kCallParametersFailure, value.GetErrorMessage()));
        return future;
    }
    AddServerClassNames(value.value, {BindingTypeKind::Struct, BindingTypeKind::None, type});
    // The parameters travel as a list of one element, so the request has three arguments:
    // destination, method and that list.
    std::vector<BindingProperty> list;
    list.push_back(std::move(value.value));
    promise.set_value(
        RequestNoResult(HttpMethod::Post, kSessionInvokeUrl, destination, method, list));
    return future;
}

}  // namespace Ostrel
