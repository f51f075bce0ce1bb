#pragma once

#include <cstdint>

namespace Ostrel {

// The correctly rounded double nearest digits * 10^power (ties to even), negated when asked, by
// the Eisel-Lemire method in integer arithmetic only, so x87 builds round alike. False where the
// quick method cannot be sure or does not reach (zero digits, powers beyond +-64, denormals,
// infinities, rare near-ties): the caller then has a full reader decide.
[[nodiscard]] bool DecimalToDouble(uint64_t digits, int64_t power, bool negative, double& value);

}  // namespace Ostrel
