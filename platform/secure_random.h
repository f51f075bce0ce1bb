#pragma once

#include <cstddef>

namespace Ostrel::Platform {

// Fills the buffer from the operating system's secure random source (getrandom on Linux).
// Returns false when the source fails; the buffer's content is then unspecified.
[[nodiscard]] bool FillSecureRandom(void* buffer, size_t size);

using SecureRandomSource = bool (*)(void* buffer, size_t size);

// Replaces the source (null restores the system's) and returns the previous one, so that tests
// can make it fail or make it predictable.
SecureRandomSource SetSecureRandomSourceForTesting(SecureRandomSource source);

}  // namespace Ostrel::Platform
