#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrel {

// A hash of bytes keyed by a secret drawn once per process, for tables whose keys come from
// input. FNV-1a (HashName) is fixed: texts sharing one of its values are cheap to make offline,
// and would all land in one bucket. Without the key nobody can make texts share this hash.
// Never stored or sent anywhere: it differs from one process to the next.
[[nodiscard]] uint64_t SeededHash(const char* bytes, size_t length);

}  // namespace Ostrel
