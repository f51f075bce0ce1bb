#pragma once

// The format functions of the built-in argument types, named by the rows of
// FormatArgumentTraits in common/format.h.

#include <cstdint>

namespace Ostrel {

struct FormatArgumentContext;

namespace FormatDetail {

uint32_t FormatInt(FormatArgumentContext& context);
uint32_t FormatUnsignedInt(FormatArgumentContext& context);
uint32_t FormatLong(FormatArgumentContext& context);
uint32_t FormatUnsignedLong(FormatArgumentContext& context);
uint32_t FormatLongLong(FormatArgumentContext& context);
uint32_t FormatUnsignedLongLong(FormatArgumentContext& context);
uint32_t FormatChar(FormatArgumentContext& context);
uint32_t FormatUnsignedChar(FormatArgumentContext& context);
uint32_t FormatDouble(FormatArgumentContext& context);
uint32_t FormatCString(FormatArgumentContext& context);
uint32_t FormatCharArray(FormatArgumentContext& context);
uint32_t FormatStdString(FormatArgumentContext& context);

int32_t IntToInt(const void* argument);
int32_t UnsignedIntToInt(const void* argument);
int32_t LongToInt(const void* argument);
int32_t UnsignedLongToInt(const void* argument);
int32_t LongLongToInt(const void* argument);
int32_t UnsignedLongLongToInt(const void* argument);
int32_t CharToInt(const void* argument);
int32_t UnsignedCharToInt(const void* argument);

template <class>
inline constexpr bool kNoTraits = false;

}  // namespace FormatDetail

}  // namespace Ostrel
