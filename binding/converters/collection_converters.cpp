#include "binding/converters/collection_converters.h"

#include <cstdint>

#include "common/format.h"

namespace Ostrel::Internal {

bool StartCollection(BindingResult& status, BindingProperty& target, size_t count) {
    if (count > BindingProperty::kMaxElementCount) {
        status.SetError(Format(
            "Couldn't convert a vector of %1 elements because a collection holds at most %2.",
            static_cast<unsigned long long>(count), BindingProperty::kMaxElementCount));
        return false;
    }
    target.MakeCollection();
    (void)target.Reserve(count);
    return true;
}

void FailNotCollection(BindingResult& status, const char* name) {
    status.SetError(
        Format("Couldn't assign value to '%1' of type vector because the input not a collection.",
               name != nullptr ? name : ""));
}

void FailNotStructure(BindingResult& status, const char* name) {
    status.SetError(
        Format("Couldn't assign value to '%1' of type map because the input not a structure.",
               name != nullptr ? name : ""));
}

}  // namespace Ostrel::Internal
