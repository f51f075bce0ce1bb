#pragma once

// The router's HTTP vocabulary. The codes and their names are the host boundary's own
// (HttpMethod and HttpMethodName in abi/host_boundary.h), shared with the host side.

#include <cstdint>

#include "abi/host_boundary.h"

namespace Ostrel {

// The codes 1 to 8 as they are; anything else is None.
[[nodiscard]] HttpMethod ToHttpMethod(uint32_t code);

}  // namespace Ostrel
