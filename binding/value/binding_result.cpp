#include "binding/value/binding_result.h"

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
    // The message may be a text of this very value (its own error, a member's string); the
    // hold keeps that text alive while the value is destroyed under it.
    BindingAllocator* allocator = value.GetAllocator();
    const InternedString* held = allocator->InternString(message.c_str());
    value.Destroy();
    ok = 0;
    value.MakeStructure();
    value["error"].SetString(held->text);
    allocator->ReleaseString(held);
}

const std::string& BindingResult::GetErrorMessage() const {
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
