/*
 * Stores interned texts in chained buckets. An insert takes a node from the tree's allocator,
 * enlarging the bucket array first when it is full, and pushes the node at the head of its chain;
 * a chain that gets too long moves the whole set to the keyed hash. Erase and Clear give nodes
 * back to the allocator, while the destructor frees the bucket array alone.
 */
#include "binding/value/internal/interned_string_set.h"

#include <new>
#include <utility>

#include "binding/value/binding_allocator.h"
#include "binding/value/internal/heap_allocator.h"
#include "common/seeded_hash.h"

namespace Ostrel::Internal {

namespace {

StringSetNode** NewBuckets(uint32_t count) {
    StringSetNode** buckets = HeapAllocator<StringSetNode*>().allocate(count);
    for (uint32_t i = 0; i < count; ++i) {
        buckets[i] = nullptr;
    }
    return buckets;
}

}  // namespace

InternedStringSet::InternedStringSet(BindingAllocator* allocator)
    : allocator_(allocator),
      buckets_(NewBuckets(kInitialBuckets)),
      bucketCount_(kInitialBuckets),
      size_(0) {}

InternedStringSet::~InternedStringSet() {
    HeapAllocator<StringSetNode*>().deallocate(buckets_, bucketCount_);
}

StringSetNode* InternedStringSet::NewNode() {
    // Grown before linking, so the records never outnumber the buckets.
    if (size_ >= bucketCount_) {
        Grow();
    }
    return static_cast<StringSetNode*>(allocator_->Allocate(sizeof(StringSetNode)));
}

uint32_t InternedStringSet::KeyedSlot(const char* text, size_t length) {
    return static_cast<uint32_t>(SeededHash(text, length));
}

InternedString* InternedStringSet::Link(StringSetNode* node) {
    // Looked up only after NewNode, whose growth replaces both the array and the mask.
    StringSetNode*& head = buckets_[SlotOf(node) & (bucketCount_ - 1)];
    node->next = head;
    head = node;
    ++size_;
    if (!keyed_) {
        uint32_t chain = 0;
        // Counting stops at kLongChain + 1, which bounds the cost of an insert. The 25th node in
        // one bucket triggers the switch.
        for (const StringSetNode* link = head; link != nullptr && chain <= kLongChain;
             link = link->next) {
            ++chain;
        }
        if (chain > kLongChain) [[unlikely]] {
            // Set before the rehash, because SlotOf reads it to place each node.
            keyed_ = true;
            Rehash(bucketCount_);
        }
    }
    return node;
}

InternedString* InternedStringSet::Insert(const char* text, size_t length, uint32_t hash) {
    // The copy is made before the node is taken, so a copy that fails leaves no node behind.
    return Insert(std::string(text, length), hash);
}

InternedString* InternedStringSet::Insert(std::string&& text, uint32_t hash) {
    StringSetNode* node = NewNode();
    return Link(new (node) StringSetNode{{std::move(text), hash, 0}, nullptr});
}

// With 8 buckets, the ninth insert finds size_ at 8 and moves the set to 16.
void InternedStringSet::Grow() { Rehash(bucketCount_ * 2); }

void InternedStringSet::Rehash(uint32_t count) {
    StringSetNode** buckets = NewBuckets(count);
    for (uint32_t i = 0; i < bucketCount_; ++i) {
        StringSetNode* node = buckets_[i];
        while (node != nullptr) {
            // Read first, since relinking overwrites it. Nodes are relinked and not copied, so
            // records handed out keep their addresses.
            StringSetNode* next = node->next;
            StringSetNode*& head = buckets[SlotOf(node) & (count - 1)];
            node->next = head;
            head = node;
            node = next;
        }
    }
    HeapAllocator<StringSetNode*>().deallocate(buckets_, bucketCount_);
    buckets_ = buckets;
    bucketCount_ = count;
}

void InternedStringSet::FreeNode(StringSetNode* node) {
    // The string may own heap memory, so it is destroyed before the block goes back.
    node->~StringSetNode();
    allocator_->Free(node, sizeof(StringSetNode));
}

void InternedStringSet::Erase(const InternedString* record) {
    // Must choose the bucket as SlotOf does, or the walk would miss the record.
    const uint32_t slot =
        keyed_ ? KeyedSlot(record->text.data(), record->text.size()) : record->hash;
    // Points at the link leading to the node, so a chain's head and an inner node are unlinked
    // alike. A record not found leaves the set unchanged.
    StringSetNode** link = &buckets_[slot & (bucketCount_ - 1)];
    while (*link != nullptr && *link != record) {
        link = &(*link)->next;
    }
    StringSetNode* node = *link;
    if (node != nullptr) {
        *link = node->next;
        --size_;
        FreeNode(node);
    }
}

uint32_t InternedStringSet::LongestChain() const {
    uint32_t longest = 0;
    for (uint32_t i = 0; i < bucketCount_; ++i) {
        uint32_t chain = 0;
        for (const StringSetNode* node = buckets_[i]; node != nullptr; node = node->next) {
            ++chain;
        }
        longest = chain > longest ? chain : longest;
    }
    return longest;
}

void InternedStringSet::Clear() {
    for (uint32_t i = 0; i < bucketCount_; ++i) {
        StringSetNode* node = buckets_[i];
        buckets_[i] = nullptr;
        while (node != nullptr) {
            StringSetNode* next = node->next;
            FreeNode(node);
            node = next;
        }
    }
    // The bucket array and the keyed mode stay as they are, ready for further inserts.
    size_ = 0;
}

}  // namespace Ostrel::Internal
