#pragma once

// The format functions of the built-in argument types, named by the rows of
// FormatArgumentTraits in common/format.h.

#include <cstddef>
#include <cstdint>

namespace Ostrel {

struct FormatArgumentContext;

namespace Internal {

// The format function and "*" value of an integer argument type; instantiated for int,
// unsigned int, long, unsigned long, long long, unsigned long long, char and unsigned char.
template <class T>
uint32_t FormatInteger(FormatArgumentContext& context);
template <class T>
int32_t IntegerToInt(const void* argument);

uint32_t FormatDouble(FormatArgumentContext& context);
uint32_t FormatCString(FormatArgumentContext& context);
// The text of a char array of `size` bytes: up to its first zero, or all of it.
uint32_t FormatCharBuffer(FormatArgumentContext& context, size_t size);
template <size_t N>
uint32_t FormatCharArray(FormatArgumentContext& context) {
    return FormatCharBuffer(context, N);
}
uint32_t FormatStdString(FormatArgumentContext& context);

template <class>
inline constexpr bool kNoTraits = false;

}  // namespace Internal

}  // namespace Ostrel
