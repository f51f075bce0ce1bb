#pragma once

#include <cstdint>
#include <string>

namespace Ostrel {

// One interned text of a tree. Equal texts of a tree share one record; the count says how many
// values and keys hold it. Texts end at their first zero byte: nothing interned holds a zero, so
// comparing, hashing and looking up the stored text or a caller's zero-terminated text agree.
struct InternedString {
    std::string text;
    uint32_t hash;
    mutable uint32_t refCount;
};

// The count of a record that no tree owns: one of the names every tree of a registered type
// holds, kept for the library's life and shared by all trees, never counted, as the empty
// record is not (BindingAllocator::EternalString).
inline constexpr uint32_t kEternalRefCount = 0xFFFFFFFFu;

}  // namespace Ostrel
