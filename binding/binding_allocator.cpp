/*
 * Hands out small blocks from size classes and keeps one reference-counted record for each
 * distinct non-empty text. The allocator itself lives in a block from the memory layer, so Create
 * and Destroy must be paired. Its table of size classes is built on first use, and the string set
 * takes its nodes from the same allocator, which fixes the order of teardown. In heap mode, chosen
 * at creation, the slow paths bypass the pool and go straight to the memory layer.
 */
#include "binding/binding_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "binding/binding_pool.h"
#include "binding/internal/poison.h"
#include "common/hash.h"
#include "common/memory.h"

namespace Ostrel {

using internal::SizeClass;

namespace {

// Read once by Create, so a change leaves living allocators alone; their blocks must be freed by
// the route that allocated them.
constinit std::atomic<bool> g_heapBlocksForNewAllocators{false};

void* HeapBlockOrDie(uint32_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) {
        std::abort();
    }
    return block;
}

}  // namespace

BindingAllocator* BindingAllocator::Create() {
    return new (HeapBlockOrDie(sizeof(BindingAllocator)))
        BindingAllocator(g_heapBlocksForNewAllocators.load(std::memory_order_relaxed));
}

// Create used placement new, so the destructor is called by hand and the memory goes back through
// MemFree, not delete.
void BindingAllocator::Destroy(BindingAllocator* allocator) {
    if (allocator != nullptr) {
        allocator->~BindingAllocator();
        MemFree(allocator);
    }
}

void BindingAllocator::SetHeapBlocksForNewAllocators(bool heap) {
    g_heapBlocksForNewAllocators.store(heap, std::memory_order_relaxed);
}

BindingAllocator::BindingAllocator(bool heapBlocks)
    : heapBlocks_(heapBlocks),
      sizeClasses_(nullptr),
      strings_(8, internal::InternedStringHash(), internal::InternedStringEqual(),
               internal::PoolAllocator<InternedString>(this)) {
    // With at least 8 starting buckets and a load factor of 1, the set rehashes only once its
    // texts outnumber its buckets.
    strings_.max_load_factor(1.0f);
}

BindingAllocator::~BindingAllocator() {
    // The set's nodes come from the size classes, so it goes before them.
    // Only the bucket array, from the heap, is left for the set's own destructor.
    strings_.clear();
    if (sizeClasses_ != nullptr) {
        // Poison marks are lifted over the whole table before its memory is given back.
        internal::UnpoisonBlock(sizeClasses_, sizeof(SizeClass) * internal::kSizeClassCount);
        MemFree(sizeClasses_);
    }
}

// Builds the table on the first call, giving each class its inline page as the page to start from.
SizeClass* BindingAllocator::SizeClasses() {
    if (sizeClasses_ == nullptr) {
        sizeClasses_ = static_cast<SizeClass*>(
            HeapBlockOrDie(static_cast<uint32_t>(sizeof(SizeClass) * internal::kSizeClassCount)));
        for (uint32_t i = 0; i < internal::kSizeClassCount; ++i) {
            SizeClass* sizeClass = new (&sizeClasses_[i]) SizeClass;
            internal::SetUpPage(*sizeClass, sizeClass->InlinePage(), internal::ClassBlockSize(i),
                                internal::kInlinePageSize);
        }
    }
    return sizeClasses_;
}

// Null means no class applies: no table yet, a size of 0, or one above the pooled limit.
const internal::SizeClass* BindingAllocator::SizeClassOf(uint32_t size) const {
    if (sizeClasses_ == nullptr || size == 0 || size > internal::kMaxPooledSize) {
        return nullptr;
    }
    return &sizeClasses_[internal::SizeClassIndex(size)];
}

void* BindingAllocator::AllocateSlow(uint32_t size) {
    if (size > internal::kMaxPooledSize) {
        // Callers route larger records to the heap; reaching here is a programming error.
        std::abort();
    }
    // A size of 0 is served as 1, and FreeSlow makes the same change, so both reach the same size
    // class.
    if (heapBlocks_) {
        return HeapBlockOrDie(size == 0 ? 1 : size);
    }
    return BindingPool::Allocate(*this, size == 0 ? 1 : size);
}

void BindingAllocator::FreeSlow(void* block, uint32_t size) {
    if (block == nullptr) {
        return;
    }
    // Tested before the table is touched, because in heap mode sizeClasses_ may still be null.
    if (heapBlocks_) {
        MemFree(block);
        return;
    }
    if (size == 0) {
        size = 1;
    }
    SizeClass& sizeClass = sizeClasses_[internal::SizeClassIndex(size)];
    BindingPool::Free(sizeClass, size, internal::PageOfBlock(sizeClass, block), block);
}

// One record shared by all allocators. Its refCount stays 0, since interning and releasing both
// skip it, and its hash is what FNV gives for no input. Built in static bytes, it is not destroyed
// at exit.
const InternedString* BindingAllocator::EmptyString() {
    alignas(InternedString) static unsigned char storage[sizeof(InternedString)];
    static const InternedString* empty =
        new (storage) InternedString{std::string(), kFnvOffsetBasis, 0};
    return empty;
}

const InternedString* BindingAllocator::InternString(const char* text) {
    if (text == nullptr || *text == '\0') {
        return EmptyString();
    }
    internal::StringProbe probe{text, HashName(text)};
    auto found = strings_.find(probe);
    if (found == strings_.end()) {
        found = strings_.insert(InternedString{std::string(text), probe.hash, 0}).first;
    }
    // A new record starts at 0 and becomes 1 here; interning "a" twice yields the same pointer
    // with a count of 2. The set's nodes stay put on a rehash, so the pointer holds until the last
    // release.
    ++found->refCount;
    return &*found;
}

const InternedString* BindingAllocator::InternString(std::string&& text) {
    // One rule for every text: it ends at its first zero byte.
    size_t length = std::strlen(text.c_str());
    if (length == 0) {
        return EmptyString();
    }
    // Cuts the tail after a zero byte: "ab\0cd" becomes "ab" and shares the record of a plain
    // "ab".
    text.resize(length);
    internal::StringProbe probe{text.c_str(), HashName(text.c_str())};
    auto found = strings_.find(probe);
    if (found == strings_.end()) {
        // probe.text points into text, so after this move only probe.hash may be used.
        found = strings_.insert(InternedString{std::move(text), probe.hash, 0}).first;
    }
    ++found->refCount;
    return &*found;
}

void BindingAllocator::ReleaseString(const InternedString* record) {
    if (record == nullptr || record == EmptyString()) {
        return;
    }
    if (--record->refCount == 0) {
        // The probe borrows the record's own text, so the lookup must finish before the erase
        // destroys the record.
        auto found = strings_.find(internal::StringProbe{record->text.c_str(), record->hash});
        if (found != strings_.end()) {
            strings_.erase(found);
        }
    }
}

}  // namespace Ostrel
