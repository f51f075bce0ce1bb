#pragma once

#include <cstddef>
#include <cstdint>

#include "binding/value/binding_allocator.h"
#include "binding/value/interned_string.h"

namespace Ostrel::Internal {

// The records of the keys and strings a JSON reader has met in one document, so that a text met
// again is neither hashed with FNV-1a, a byte at a time with each step waiting for the last, nor
// looked up in the tree's set: a document repeats its keys in every object of a kind, and many of
// its strings. The table is direct-mapped and indexed by a hash of the text's length and at most
// four of its words, cheap for long texts too; a text that meets another's entry takes it over,
// so a lookup never compares more than once, whatever the input. Each entry holds a reference to
// its record, which keeps the record valid when the values that used it are replaced; Release gives
// them back.
class JsonTextCache {
public:
    struct Entry {
        const InternedString* record;
        uint64_t head;  // the text's first eight bytes, fewer of a shorter text
    };

    static constexpr uint32_t kMaxEntries = 1024;
    // A shorter document repeats too little to repay the table.
    static constexpr size_t kMinDocument = 256;
    static constexpr size_t kDocumentBytesPerEntry = 64;

    // The entries for a document of `length` bytes: none below kMinDocument, else one for about
    // every kDocumentBytesPerEntry bytes, a power of two up to kMaxEntries.
    static uint32_t EntriesFor(size_t length);

    // Over `count` entries of zeroed storage that outlives the cache; count is 0 or a power of
    // two.
    JsonTextCache(Entry* entries, uint32_t count);
    // Release must have run.
    ~JsonTextCache() = default;
    JsonTextCache(const JsonTextCache&) = delete;
    JsonTextCache& operator=(const JsonTextCache&) = delete;

    // The record of the first `length` bytes of text (cut at a zero among them, as interning
    // does), held by the cache: the caller takes a reference of its own if it keeps it. Null when
    // there is no table or the text is empty. Up to seven bytes past the text are read, so they
    // must be readable; the hash does not depend on them.
    const InternedString* Find(BindingAllocator& allocator, const char* text, size_t length);

    // Gives back every reference the entries hold, to the allocator of the records' tree. The
    // cache is empty then and finds nothing more.
    void Release(BindingAllocator& allocator);

private:
    Entry* entries_;
    uint32_t count_;
    // A hash's top bits, shifted down and masked, are the index.
    uint32_t mask_;
    uint32_t shift_;
};

}  // namespace Ostrel::Internal
