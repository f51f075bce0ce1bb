#pragma once

#include <cstdarg>
#include <cstddef>

namespace Ostrel::Platform {

// printf into a bounded buffer in the truncating mode of _vsnprintf_s: returns the number of
// characters written, or -1 when the text did not fit (then the buffer holds the cut,
// zero-terminated prefix) or the format failed. A size of 0 writes nothing and returns -1.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 0)))
#endif
int TruncatingVsnprintf(char* buffer, size_t size, const char* format, va_list arguments);

}  // namespace Ostrel::Platform
