#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/host_boundary.h"

namespace Ostrel {

class BindingProperty;
class BindingRegistry;
struct BindingEnumValue;
struct StaticTypeRecord;

namespace Internal {

// Lays a structure or collection out as HostValue records in one block (host_value_blocks.h):
// a first walk sizes the arrays and texts, a second one fills them in the same order. A text the
// tree holds more than once, as the keys of one name in every element of a list or an enum's
// name, is placed once and shared by its records: nothing releases them one by one, and the
// host only reads them. A key that no tree owns (kEternalRefCount) lasts as long as the library
// and is not copied at all.
//
// Trees the record-by-record form makes in fewer than kMinPieces allocations keep that form: it
// costs little there, and a record of such a tree can still be released or replaced alone.
class HostValueBlockWriter {
public:
    static constexpr uint32_t kMinPieces = 32;

    enum class Outcome {
        Small,        // out untouched: the tree keeps the record-by-record form
        Written,      // out holds the tree
        OutOfMemory,  // out released; nothing is left behind
    };

    explicit HostValueBlockWriter(const BindingRegistry* registry) : registry_(registry) {}
    HostValueBlockWriter(const HostValueBlockWriter&) = delete;
    HostValueBlockWriter& operator=(const HostValueBlockWriter&) = delete;

    // Where the tree holds `placeholder` (a value of it other than its root), the record written
    // is a copy of `record`, whose records it then refers to. Such a tree is always laid out in
    // one block, so that nothing releases the borrowed records with it.
    void Borrow(const BindingProperty* placeholder, const HostValue& record) {
        placeholder_ = placeholder;
        borrowed_ = record;
    }

    [[nodiscard]] Outcome Write(HostValue& out, const BindingProperty& value);

private:
    // The texts memo keeps what it holds; the enum memo is overwritten on collision, as a miss
    // there only asks the registry again.
    static constexpr uint32_t kTextSlotBits = 8;
    static constexpr uint32_t kTextProbes = 8;
    static constexpr uint32_t kEnumSlotBits = 4;

    struct TextSlot {
        const void* source;
        uint64_t offset;
    };
    struct EnumSlot {
        const StaticTypeRecord* type;
        int32_t value;
        const char* name;  // null when the registry has none
        size_t length;
    };

    void StartPass(unsigned char* block);
    void Measure(const BindingProperty& value);
    void Fill(HostValue& out, const BindingProperty& value);
    // The text's offset in the texts, placed there unless a record of the same source already
    // was; unshared texts (a string the tree holds once) go in without the memo.
    uint64_t PlaceText(const void* source, const char* text, size_t length, bool shared);
    const EnumSlot& EnumName(const BindingEnumValue& value);
    unsigned char* TakeArray(uint64_t bytes);

    const BindingRegistry* registry_;
    const BindingProperty* placeholder_ = nullptr;
    HostValue borrowed_{};
    uint64_t arrayBytes_ = 0;
    uint64_t textBytes_ = 0;
    uint32_t pieces_ = 0;
    // Null while measuring.
    unsigned char* arrays_ = nullptr;
    unsigned char* texts_ = nullptr;
    uint64_t arrayUsed_ = 0;
    TextSlot textSlots_[1u << kTextSlotBits];
    EnumSlot enumSlots_[1u << kEnumSlotBits];
};

}  // namespace Internal
}  // namespace Ostrel
