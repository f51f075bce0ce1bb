#include "platform/print.h"

#include <cstdio>

namespace Ostrel::Platform {

int TruncatingVsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
    if (size == 0) {
        return -1;
    }
    // This is the length the whole text needs: with size 4, "abcd" yields 4, leaves no room for
    // the zero and counts as cut.
    int length = std::vsnprintf(buffer, size, format, arguments);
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
