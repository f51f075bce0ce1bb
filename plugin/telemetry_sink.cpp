/*
 * Sends the event as a POST through the owning module and hands the result, success or failure,
 * back in an already fulfilled future.
 */
#include "plugin/telemetry_sink.h"

#include "plugin/app_module.h"

namespace Ostrel {

std::future<MaybeType<Failure, void>> TelemetrySink::Send(
    const std::string& eventName, const std::unordered_map<std::string, std::string>& properties) {
    std::promise<MaybeType<Failure, void>> promise;
    std::future<MaybeType<Failure, void>> future = promise.get_future();
    promise.set_value(
        owner_->RequestNoResult(HttpMethod::Post, "/telemetry/v1/events/" + eventName, properties));
    return future;
}

}  // namespace Ostrel
