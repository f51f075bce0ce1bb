#pragma once

#include <cstdint>

#include "common/log.h"

namespace Ostrel {

// The group code table: 64 entries of a three-character code, bit n of a LogGroupMask naming
// entry n. Entries 0 to 7 are built in (DBG GEN XTR PRF MEM DSK NET TST); "LOC" is registered
// when the library loads and takes bit 8. Unregistered entries read "???".
inline constexpr uint32_t kLogGroupCount = 64;

// The mask of a code, registering it in the next free entry when it is new. A code is its first
// three characters. A new code finds no room once all 64 entries are taken: its mask is 0.
// A null code has the mask 0.
[[nodiscard]] LogGroupMask RegisterLogGroup(const char* code);

// The codes of the set bits, from bit 0 upwards, joined by ";" (empty for 0). Output stops when
// fewer than two bytes remain; the text is always terminated when size is at least 1.
void GroupsToText(char* buffer, uint32_t size, LogGroupMask mask);

}  // namespace Ostrel
