#pragma once

#include <cstdlib>

#include "binding/value/binding_result.h"

namespace Ostrel::Fuzz {

// What every reader owes any input: a value or a failure that says why, and a value that
// survives a deep copy and the destruction of both trees.
inline void CheckRead(const BindingResult& result) {
    if (!result.IsOk() && result.GetErrorMessage().empty()) {
        std::abort();
    }
    const BindingResult copy = result;
    if (copy.value.GetType() != result.value.GetType()) {
        std::abort();
    }
}

}  // namespace Ostrel::Fuzz
