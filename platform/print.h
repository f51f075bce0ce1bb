#pragma once

#include <cstdarg>
#include <cstddef>

// Marks a printf-style function for the compiler's format checks, against the printf that
// actually runs: on Windows that is mingw's C99 one, while a plain "printf" check there means the
// system runtime's, which rejects "%zu" and "%lld".
#if defined(__MINGW32__)
#define KIV_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#elif defined(__GNUC__)
#define KIV_PRINTF_FORMAT(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define KIV_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

namespace Ostrel::Platform {

// printf into a bounded buffer, truncating: returns the number of characters written, or -1 when
// the text did not fit (then the buffer holds the cut, zero-terminated prefix) or the format
// failed. A size of 0 writes nothing and returns -1. Every system formats alike, with the C99
// rules.
KIV_PRINTF_FORMAT(3, 0)
int TruncatingVsnprintf(char* buffer, size_t size, const char* format, va_list arguments);

}  // namespace Ostrel::Platform
