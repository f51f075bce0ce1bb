/*
 * Builds call results from handler results without a value, and lets a BindingResult replace the
 * value while status, content type and headers stay put.
 */
#include "api/call_result.h"

namespace Ostrel {

const CallResult EmptyCallResult{};

CallResult::CallResult(const VoidCallResult& result)
    : response{result.status, result.contentType, result.headers} {
    if (result.ok == 0) {
        value.SetError(result.error);
    }
}

CallResult& CallResult::operator=(const BindingResult& result) {
    value = result;
    return *this;
}

CallResult& CallResult::operator=(BindingResult&& result) {
    value = std::move(result);
    return *this;
}

}  // namespace Ostrel
