#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "binding/value/binding_pool.h"
#include "binding/value/internal/interned_string_set.h"
#include "binding/value/internal/pool_allocator.h"
#include "binding/value/internal/size_class.h"
#include "binding/value/interned_string.h"

namespace Ostrel {

// The allocator of one value tree: small fixed-size records from 18 size classes of 4 to 72
// bytes (each with an inline page, then 4 KB pages from the process-wide BindingPool), and the
// tree's interned strings. Created by the tree's root on first need, destroyed by the root; used
// by one thread at a time.
class BindingAllocator {
public:
    static BindingAllocator* Create();
    // An allocator that takes every block from the counted heap instead of the size classes: for
    // a small tree kept for long, whose few records would otherwise each hold a page.
    static BindingAllocator* CreateWithHeapBlocks();
    // Every block and string of the tree must have been given back already.
    static void Destroy(BindingAllocator* allocator);

    BindingAllocator(const BindingAllocator&) = delete;
    BindingAllocator& operator=(const BindingAllocator&) = delete;

    // A block of 1 to 72 bytes, not cleared, aligned for any record of that size.
    void* Allocate(uint32_t size);
    // Gives back a block from Allocate with the size it was asked with.
    void Free(void* block, uint32_t size);

    // The record of a text cut at its first zero byte, one reference added. A null or empty
    // text gives the shared static empty record, which is never counted or freed.
    const InternedString* InternString(const char* text);
    // The same for the first `length` bytes of a text, cut at the first zero among them.
    const InternedString* InternString(const char* text, size_t length);
    // The same text as a record of any tree, whose stored hash and length are used as they are.
    const InternedString* InternString(const InternedString& record);
    // The same, but a new record takes over the string's buffer.
    const InternedString* InternString(std::string&& text);
    // A text whose length and FNV-1a hash the caller already holds (a descriptor's field name),
    // so it is not hashed again. It must hold no zero byte, and the hash must be its own.
    const InternedString* InternHashed(const char* text, size_t length, uint32_t hash) {
        return InternCut(text, length, hash);
    }
    // Drops one reference; the record goes at zero. While the tree is torn down nothing is
    // counted: the records go all together when the allocator does.
    void ReleaseString(const InternedString* record) {
        // Only the static empty record has an empty text; testing that spares the static's guard.
        if (tearingDown_ || record == nullptr || record->text.empty() ||
            record->refCount == kEternalRefCount) {
            return;
        }
        if (--record->refCount == 0) {
            strings_.Erase(record);
        }
    }

    // The root's destructor is about to destroy the whole tree and then this allocator: from
    // here on a released text stays until the allocator frees every record at once, and a pooled
    // block stays until its page goes back with all the others.
    void StartTeardown() { tearingDown_ = true; }
    // Whether the blocks are in pages that go back whole with the allocator, so that a tree being
    // torn down need not visit its pooled records.
    bool KeepsBlocksInPages() const { return !heapBlocks_; }
    // One more reference to a record of this allocator, found without hashing or comparing its
    // text again. The static empty record is never counted.
    static const InternedString* ShareString(const InternedString* record) {
        if (!record->text.empty() && record->refCount != kEternalRefCount) {
            ++record->refCount;
        }
        return record;
    }

    // The one record of a text that no tree owns, for the library's life (see kEternalRefCount):
    // every tree may hold it as a key without interning the text. For names that every value
    // of a kind holds, such as a registered structure's member names; the set of them must stay
    // small. The text must hold no zero byte and its FNV-1a hash be `hash`.
    static const InternedString* EternalString(const char* text, size_t length, uint32_t hash);

    // The shared record of the empty text.
    static const InternedString* EmptyString();

    // For measurements that compare the pool with the general heap: allocators created while
    // this is on take every block from the counted heap instead of the size classes. Off unless
    // a benchmark turns it on; an allocator keeps its way for its whole life.
    static void SetHeapBlocksForNewAllocators(bool heap);

    // Introspection: interned records held (the static empty one excluded), and a class's record
    // (null until the first block request creates the table).
    uint32_t StringCount() const { return strings_.Size(); }
    const Internal::SizeClass* SizeClassOf(uint32_t size) const;

private:
    friend class BindingPool;

    explicit BindingAllocator(bool heapBlocks);
    ~BindingAllocator();

    Internal::SizeClass* SizeClasses();
    // Everything the inline paths leave: the first block of a tree, a class out of free blocks,
    // heap blocks, odd sizes.
    void* AllocateSlow(uint32_t size);
    void FreeSlow(void* block, uint32_t size);
    // Interns a text of `length` bytes that holds no zero.
    const InternedString* InternCut(const char* text, size_t length, uint32_t hash);

    bool heapBlocks_;
    bool tearingDown_ = false;
    Internal::SizeClass* sizeClasses_;
    Internal::InternedStringSet strings_;
};

inline void* BindingAllocator::Allocate(uint32_t size) {
    // The table exists only for pooled allocators, after their first block.
    if (sizeClasses_ != nullptr && size - 1 < Internal::kMaxPooledSize) {
        uint32_t index = Internal::SizeClassIndex(size);
        if (void* block = Internal::TakeBlock(sizeClasses_[index], index)) {
            return block;
        }
    }
    return AllocateSlow(size);
}

inline void BindingAllocator::Free(void* block, uint32_t size) {
    if (sizeClasses_ != nullptr && block != nullptr && size - 1 < Internal::kMaxPooledSize) {
        if (tearingDown_) {
            return;
        }
        Internal::SizeClass& sizeClass = sizeClasses_[Internal::SizeClassIndex(size)];
        BindingPool::Free(sizeClass, size, Internal::PageOfBlock(sizeClass, block), block);
        return;
    }
    FreeSlow(block, size);
}

}  // namespace Ostrel
