#pragma once

#include <future>
#include <string>
#include <unordered_map>

#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"

namespace Ostrel {

class AppModule;

// Posts named events with string properties to the host's telemetry endpoint
// ("/telemetry/v1/events/" + the name, appended unchanged) through the module's requests.
class TelemetrySink {
public:
    explicit TelemetrySink(AppModule* owner) : owner_(owner) {}
    TelemetrySink(const TelemetrySink&) = delete;
    TelemetrySink& operator=(const TelemetrySink&) = delete;
    virtual ~TelemetrySink() = default;

    // The request is answered within the call, so the future is always ready.
    virtual std::future<MaybeType<Failure, void>> Send(
        const std::string& eventName,
        const std::unordered_map<std::string, std::string>& properties);

private:
    AppModule* owner_;
};

}  // namespace Ostrel
