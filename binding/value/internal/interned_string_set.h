#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "binding/value/internal/size_class.h"
#include "binding/value/interned_string.h"

namespace Ostrel {

class BindingAllocator;

namespace Internal {

// A record of the set with the link to the next node of its bucket. The record handed out is
// part of its node, so a release finds the node by address and never compares or hashes text.
struct StringSetNode : InternedString {
    StringSetNode* next;
};

// 48 bytes with 64-bit pointers, 36 with 32-bit ones.
static_assert(sizeof(StringSetNode) <= kMaxPooledSize, "string set nodes come from the pool");
static_assert(alignof(StringSetNode) <= kMaxPooledAlignment);

// A tree's interned strings: a chained hash set keyed by each record's stored hash. The bucket
// count is a power of two, so a bucket is the hash's low bits, and it doubles before the records
// would outnumber the buckets (load factor at most 1). Nodes come from the tree's allocator, the
// bucket array from the counted heap.
//
// The stored hash is FNV-1a, whose collisions anyone can make: texts built to share it would
// all fall into one chain and make every lookup walk it. A chain that grows past kLongChain
// (which texts that are not made so practically never reach) switches the set for good to
// buckets by a hash keyed per process (SeededHash), which no input can steer; the records keep
// their FNV-1a hash.
class InternedStringSet {
public:
    static constexpr uint32_t kInitialBuckets = 8;
    static constexpr uint32_t kLongChain = 24;

    explicit InternedStringSet(BindingAllocator* allocator);
    // Frees the bucket array; Clear must have run while the allocator's blocks were still there.
    ~InternedStringSet();

    InternedStringSet(const InternedStringSet&) = delete;
    InternedStringSet& operator=(const InternedStringSet&) = delete;

    // The record of `length` bytes holding no zero, or null. Hash first, then length, then bytes:
    // different texts in one bucket almost always differ already in their hash.
    InternedString* Find(const char* text, size_t length, uint32_t hash) const {
        const uint32_t slot = keyed_ ? KeyedSlot(text, length) : hash;
        for (StringSetNode* node = buckets_[slot & (bucketCount_ - 1)]; node != nullptr;
             node = node->next) {
            if (node->hash == hash && node->text.size() == length &&
                std::memcmp(node->text.data(), text, length) == 0) {
                return node;
            }
        }
        return nullptr;
    }

    // Add a record with count 0 for a text not yet in the set.
    InternedString* Insert(const char* text, size_t length, uint32_t hash);
    InternedString* Insert(std::string&& text, uint32_t hash);

    // Unlinks and frees a record of this set, found by its address in its hash's chain.
    void Erase(const InternedString* record);
    // Frees every record.
    void Clear();

    uint32_t Size() const { return size_; }
    uint32_t BucketCount() const { return bucketCount_; }
    // The records of the longest chain: the most any lookup compares.
    uint32_t LongestChain() const;
    // Whether the buckets follow the keyed hash.
    bool IsKeyed() const { return keyed_; }

private:
    static uint32_t KeyedSlot(const char* text, size_t length);
    uint32_t SlotOf(const StringSetNode* node) const {
        return keyed_ ? KeyedSlot(node->text.data(), node->text.size()) : node->hash;
    }
    StringSetNode* NewNode();
    InternedString* Link(StringSetNode* node);
    void Grow();
    void Rehash(uint32_t count);
    void FreeNode(StringSetNode* node);

    BindingAllocator* allocator_;
    StringSetNode** buckets_;
    uint32_t bucketCount_;
    uint32_t size_;
    bool keyed_ = false;
};

}  // namespace Internal
}  // namespace Ostrel
