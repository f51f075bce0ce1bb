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

}  // namespace Ostrel
