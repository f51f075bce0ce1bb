#include "binding/codecs/internal/json_text_cache.h"

#include <bit>
#include <cstring>

namespace Ostrel::Internal {

namespace {

// Odd, and near 2^64 divided by the golden ratio: a product's top bits depend on every bit.
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;

uint64_t LoadWord(const char* p) {
    uint64_t word = 0;
    std::memcpy(&word, p, sizeof(word));
    return word;
}

// The first `count` bytes (1 to 8) of a word in memory order.
uint64_t FirstBytes(uint64_t word, size_t count) {
    const auto droppedBits = static_cast<unsigned>(64 - 8 * count);
    if constexpr (std::endian::native == std::endian::little) {
        return word & (~uint64_t{0} >> droppedBits);
    } else {
        return word & (~uint64_t{0} << droppedBits);
    }
}

uint64_t Mix(uint64_t hash, uint64_t word) { return (hash ^ word) * kMultiplier; }

// The length and at most four words: the head (the first eight bytes, fewer of a shorter text),
// the next word, one from the middle and the last, which tell apart the texts a document
// repeats. Texts that agree in all of them merely share an entry and are told apart by the
// comparison.
uint64_t HashSample(uint64_t head, const char* text, size_t length) {
    const uint64_t first = Mix(static_cast<uint64_t>(length) * kMultiplier, head);
    if (length <= sizeof(uint64_t)) {
        return first;
    }
    const uint64_t last = LoadWord(text + length - sizeof(uint64_t));
    if (length <= 2 * sizeof(uint64_t)) {
        return Mix(first, last);
    }
    const uint64_t middle = LoadWord(text + length / 2 - sizeof(uint64_t) / 2);
    return Mix(Mix(Mix(first, LoadWord(text + sizeof(uint64_t))), middle), last);
}

}  // namespace

uint32_t JsonTextCache::EntriesFor(size_t length) {
    if (length < kMinDocument) {
        return 0;
    }
    const size_t wanted = length / kDocumentBytesPerEntry;
    return wanted >= kMaxEntries ? kMaxEntries : static_cast<uint32_t>(std::bit_ceil(wanted));
}

JsonTextCache::JsonTextCache(Entry* entries, uint32_t count)
    : entries_(entries),
      count_(count),
      mask_(count > 0 ? count - 1 : 0),
      shift_(count > 1 ? static_cast<uint32_t>(64 - std::countr_zero(count)) : 63) {}

// The head settles a text of up to eight bytes, with the length; a longer one is compared past it.
const InternedString* JsonTextCache::Find(BindingAllocator& allocator, const char* text,
                                          size_t length) {
    if (count_ == 0 || length == 0) {
        return nullptr;
    }
    constexpr size_t kHead = sizeof(uint64_t);
    const uint64_t head = FirstBytes(LoadWord(text), length < kHead ? length : kHead);
    Entry& entry = entries_[(HashSample(head, text, length) >> shift_) & mask_];
    const InternedString* record = entry.record;
    if (record != nullptr && entry.head == head && record->text.size() == length &&
        (length <= kHead ||
         std::memcmp(record->text.data() + kHead, text + kHead, length - kHead) == 0)) {
        return record;
    }
    const InternedString* found = allocator.InternString(text, length);
    if (record != nullptr) {
        allocator.ReleaseString(record);
    }
    entry.record = found;
    entry.head = head;
    return found;
}

void JsonTextCache::Release(BindingAllocator& allocator) {
    for (uint32_t i = 0; i < count_; ++i) {
        if (entries_[i].record != nullptr) {
            allocator.ReleaseString(entries_[i].record);
            entries_[i].record = nullptr;
        }
    }
    count_ = 0;
}

}  // namespace Ostrel::Internal
