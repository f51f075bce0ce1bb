#pragma once

#include <cstdint>
#include <cstring>

#include "binding/value/binding_allocator.h"

namespace Ostrel::Internal {

// Maps the source tree's string records to the target tree's during one copy. Equal texts of a
// tree share one record, so keys and repeated values hit the memo and skip probing the target
// tree's string set. Slots are overwritten on collision; a miss only costs an intern.
class CopyContext {
public:
    explicit CopyContext(const BindingAllocator* source)
        : empty_(BindingAllocator::EmptyString()), source_(source) {}

    const InternedString* Empty() const { return empty_; }

    const InternedString* Intern(BindingAllocator* target, const InternedString* record) {
        // No tree owns these: every tree shares them as they are.
        if (record == empty_ || record->refCount == kEternalRefCount) {
            return record;
        }
        if (target == source_) {
            ++record->refCount;
            return record;
        }
        // A text the source holds once cannot come again, and must not push out one that can.
        if (record->refCount == 1) {
            return target->InternString(*record);
        }
        if (!ready_) {
            // A small copy does not pay for clearing the memo.
            if (direct_ < kDirectTexts) {
                ++direct_;
                return target->InternString(*record);
            }
            std::memset(from_, 0, sizeof(from_));
            ready_ = true;
        }
        // Records are pooled blocks of one size class: their address bits above the block
        // alignment spread well under a multiplicative hash.
        uint32_t slot =
            (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record) >> 3) * 2654435769u) >>
            (32 - kSlotBits);
        if (from_[slot] == record) {
            ++to_[slot]->refCount;
            return to_[slot];
        }
        const InternedString* copy = target->InternString(*record);
        from_[slot] = record;
        to_[slot] = copy;
        return copy;
    }

private:
    static constexpr uint32_t kSlotBits = 9;
    static constexpr uint32_t kDirectTexts = 16;

    const InternedString* empty_;
    const BindingAllocator* source_;
    uint32_t direct_ = 0;
    bool ready_ = false;
    const InternedString* from_[1u << kSlotBits];
    const InternedString* to_[1u << kSlotBits];
};

}  // namespace Ostrel::Internal
