/*
 * Serves the small blocks and interned strings of one value tree. Pooled blocks come from a
 * size-class table built on the first pooled request; in heap mode each block is a separate heap
 * allocation and no table is built. Texts are cut at their first zero byte, hashed, looked up in
 * the tree's string set and counted once per caller. The empty text and the eternal strings live
 * outside any tree and skip that counting. At the end of a tree StartTeardown comes first, then
 * Destroy.
 */
#include "binding/value/binding_allocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

#include "binding/value/binding_pool.h"
#include "binding/value/internal/poison.h"
#include "common/hash.h"
#include "common/memory.h"

namespace Ostrel {

using Internal::SizeClass;

namespace {

// Relaxed order is enough: the flag publishes no other data and is read only while an allocator is
// created.
constinit std::atomic<bool> g_heapBlocksForNewAllocators{false};

// Aborts when memory runs out, so the callers use the block without a null test.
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

BindingAllocator* BindingAllocator::CreateWithHeapBlocks() {
    return new (HeapBlockOrDie(sizeof(BindingAllocator))) BindingAllocator(true);
}

void BindingAllocator::Destroy(BindingAllocator* allocator) {
    if (allocator != nullptr) {
        allocator->~BindingAllocator();
        MemFree(allocator);
    }
}

void BindingAllocator::SetHeapBlocksForNewAllocators(bool heap) {
    g_heapBlocksForNewAllocators.store(heap, std::memory_order_relaxed);
}

// The string set is declared last, so the mode and the null table are already in place when it
// receives this pointer.
BindingAllocator::BindingAllocator(bool heapBlocks)
    : heapBlocks_(heapBlocks), sizeClasses_(nullptr), strings_(this) {}

BindingAllocator::~BindingAllocator() {
    // The set's nodes come from the size classes, so they go before them; the set's own
    // destructor only frees its bucket array, from the heap.
    strings_.Clear();
    if (sizeClasses_ != nullptr) {
        // After a teardown the pages still hold the tree's blocks, never freed one by one;
        // otherwise only inline pages are left. Either way every page from the supply goes back.
        for (uint32_t i = 0; i < Internal::kSizeClassCount; ++i) {
            SizeClass& sizeClass = sizeClasses_[i];
            for (Internal::PageHeader* list : {sizeClass.current, sizeClass.full}) {
                while (list != nullptr) {
                    // Read before the release: once given back, the page may be unmapped or handed
                    // to another thread.
                    Internal::PageHeader* next = list->next;
                    // The inline page is part of the table's own block and goes with it below.
                    if (list != sizeClass.InlinePage()) {
                        BindingPool::Global().ReleasePage(list);
                    }
                    list = next;
                }
            }
        }
        // Setting up an inline page poisons part of the table, so the mark is lifted before the
        // heap gets the memory back.
        Internal::UnpoisonBlock(sizeClasses_, sizeof(SizeClass) * Internal::kSizeClassCount);
        MemFree(sizeClasses_);
    }
}

SizeClass* BindingAllocator::SizeClasses() {
    if (sizeClasses_ == nullptr) {
        sizeClasses_ = static_cast<SizeClass*>(
            HeapBlockOrDie(static_cast<uint32_t>(sizeof(SizeClass) * Internal::kSizeClassCount)));
        // A class's inline page is laid out on the class's first block: most trees use a few
        // of the classes only.
        for (uint32_t i = 0; i < Internal::kSizeClassCount; ++i) {
            SizeClass* sizeClass = new (&sizeClasses_[i]) SizeClass;
            sizeClass->current = nullptr;
            sizeClass->full = nullptr;
            // Size 0 marks an inline page not set up yet. BindingPool::Allocate tests it to choose
            // between this page and one from the pool.
            sizeClass->InlinePage()->size = 0;
        }
    }
    return sizeClasses_;
}

const Internal::SizeClass* BindingAllocator::SizeClassOf(uint32_t size) const {
    if (sizeClasses_ == nullptr || size == 0 || size > Internal::kMaxPooledSize) {
        return nullptr;
    }
    return &sizeClasses_[Internal::SizeClassIndex(size)];
}

// Size 0 also ends here: in the inline path size - 1 wraps to the largest uint32_t and fails the
// range test. It is served as 1 byte.
void* BindingAllocator::AllocateSlow(uint32_t size) {
    if (size > Internal::kMaxPooledSize) {
        // Callers route larger records to the heap; reaching here is a programming error.
        std::abort();
    }
    if (heapBlocks_) {
        return HeapBlockOrDie(size == 0 ? 1 : size);
    }
    return BindingPool::Allocate(*this, size == 0 ? 1 : size);
}

void BindingAllocator::FreeSlow(void* block, uint32_t size) {
    if (block == nullptr) {
        return;
    }
    // Tested before the teardown flag: a heap block belongs to no page, so it must be freed singly
    // even during teardown.
    if (heapBlocks_) {
        MemFree(block);
        return;
    }
    if (tearingDown_) {
        return;
    }
    // The same mapping as in AllocateSlow, so the block returns to the class it came from.
    if (size == 0) {
        size = 1;
    }
    SizeClass& sizeClass = sizeClasses_[Internal::SizeClassIndex(size)];
    BindingPool::Free(sizeClass, size, Internal::PageOfBlock(sizeClass, block), block);
}

namespace {

// Destroyed with the library: by then no tree that holds one of its records is left.
struct EternalStrings {
    std::mutex mutex;
    // Each key views the text of its own record. The unique_ptr keeps the record at one address,
    // so a rehash leaves the view valid even for a short text stored inside the string object.
    std::unordered_map<std::string_view, std::unique_ptr<InternedString>> records;
};

EternalStrings& Eternal() {
    static EternalStrings strings;
    return strings;
}

}  // namespace

// The hash is only stored in the record; the map hashes the text by itself. Records are never
// erased, so the returned pointer stays good after the lock is released.
const InternedString* BindingAllocator::EternalString(const char* text, size_t length,
                                                      uint32_t hash) {
    if (length == 0) {
        return EmptyString();
    }
    EternalStrings& eternal = Eternal();
    std::lock_guard lock(eternal.mutex);
    auto found = eternal.records.find(std::string_view(text, length));
    if (found != eternal.records.end()) {
        return found->second.get();
    }
    auto record = std::make_unique<InternedString>(
        InternedString{std::string(text, length), hash, kEternalRefCount});
    // Views the record's text, not the caller's buffer, which may be gone after the call.
    const std::string_view key = record->text;
    return eternal.records.emplace(key, std::move(record)).first->second.get();
}

const InternedString* BindingAllocator::EmptyString() {
    alignas(InternedString) static unsigned char storage[sizeof(InternedString)];
    // The offset basis is the FNV-1a hash of zero bytes, so this record agrees with a computed
    // hash.
    static const InternedString* empty =
        new (storage) InternedString{std::string(), kFnvOffsetBasis, 0};
    return empty;
}

const InternedString* BindingAllocator::InternCut(const char* text, size_t length, uint32_t hash) {
    if (length == 0) {
        return EmptyString();
    }
    InternedString* record = strings_.Find(text, length, hash);
    if (record == nullptr) {
        record = strings_.Insert(text, length, hash);
    }
    // Both paths reach this line, so interning one text twice gives one record with two references
    // to release.
    ++record->refCount;
    return record;
}

const InternedString* BindingAllocator::InternString(const char* text) {
    if (text == nullptr) {
        return EmptyString();
    }
    const HashedText hashed = HashNameAndLength(text);
    return InternCut(text, hashed.length, hashed.hash);
}

const InternedString* BindingAllocator::InternString(const char* text, size_t length) {
    if (text == nullptr) {
        return EmptyString();
    }
    // One rule for every text: it ends at its first zero byte.
    const HashedText hashed = HashBoundedName(text, length);
    // For the five bytes a, b, zero, c, d the hashed length is 2, and only ab is interned.
    return InternCut(text, hashed.length, hashed.hash);
}

// The lookup runs in this allocator's set, so a record of another tree keeps its own count.
const InternedString* BindingAllocator::InternString(const InternedString& record) {
    return InternCut(record.text.data(), record.text.size(), record.hash);
}

const InternedString* BindingAllocator::InternString(std::string&& text) {
    const HashedText hashed = HashNameAndLength(text.c_str());
    if (hashed.length == 0) {
        return EmptyString();
    }
    // A string may hold zero bytes within its size. Cutting it here makes the stored size match
    // the hashed length.
    text.resize(hashed.length);
    InternedString* record = strings_.Find(text.data(), hashed.length, hashed.hash);
    if (record == nullptr) {
        // The buffer is taken only for a new text; when a record exists, the caller's string is
        // just cut.
        record = strings_.Insert(std::move(text), hashed.hash);
    }
    ++record->refCount;
    return record;
}

}  // namespace Ostrel
