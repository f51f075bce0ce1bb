/*
 * Copies, moves and fills a result whose ok flag tells how to read its value: after SetError, the
 * value is a structure holding the message under "error".
 */
#include "binding/binding_result.h"

namespace Ostrel {

BindingResult& BindingResult::operator=(const BindingResult& other) {
    if (&other != this) {
        value.CopyFrom(other.value);
        ok = other.ok;
    }
    return *this;
}

BindingResult& BindingResult::operator=(BindingResult&& other) noexcept {
    ok = other.ok;
    if (&other != this) {
        value.MoveFrom(other.value);
    }
    return *this;
}

BindingResult BindingResult::Error(const std::string& message) {
    BindingResult result;
    result.SetError(message);
    return result;
}

void BindingResult::SetError(const std::string& message) {
    // Drops the earlier value first, so no old members remain beside "error".
    value.Destroy();
    ok = 0;
    value.MakeStructure();
    value["error"].SetString(message);
}

const std::string& BindingResult::GetErrorMessage() const {
    // A successful value may hold anything, so it isn't searched for a message.
    if (ok != 0) {
        return BindingProperty::EmptyString();
    }
    return value.FindMember("error").GetString();
}

void BindingResult::Reset() {
    value.Destroy();
    ok = 1;
}

}  // namespace Ostrel
