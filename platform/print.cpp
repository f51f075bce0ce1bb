#include "platform/print.h"

#include <cstdio>

namespace Ostrel::Platform {

int TruncatingVsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
    if (size == 0) {
        return -1;
    }
#if defined(__MINGW32__)
    // mingw's own C99 printf, not the system runtime's _vsnprintf_s: that one prints three-digit
    // exponents and "1.#QNAN", knows no "hh" and garbles "%Lf".
    const int length = __mingw_vsnprintf(buffer, size, format, arguments);
#else
    const int length = std::vsnprintf(buffer, size, format, arguments);
#endif
    if (length < 0) {
        buffer[0] = '\0';
        return -1;
    }
    if (static_cast<size_t>(length) >= size) {
        return -1;
    }
    return length;
}

}  // namespace Ostrel::Platform
