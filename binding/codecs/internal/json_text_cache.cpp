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

// The first `count` bytes (1 to 7) of a word in memory order.
uint64_t FirstBytes(uint64_t word, size_t count) {
    const auto droppedBits = static_cast<unsigned>(64 - 8 * count);
    if constexpr (std::endian::native == std::endian::little) {
        return word & (~uint64_t{0} >> droppedBits);
    } else {
        return word & (~uint64_t{0} << droppedBits);
    }
}

uint64_t Mix(uint64_t hash, uint64_t word) { return (hash ^ word) * kMultiplier; }

// The length and at most four words: the first two, one from the middle and the last, which
// tell apart the texts a document repeats. Texts that agree in all of them merely share an entry
// and are told apart by the comparison.
uint64_t HashSample(const char* text, size_t length) {
    const uint64_t start = static_cast<uint64_t>(length) * kMultiplier;
    if (length < sizeof(uint64_t)) {
        return Mix(start, FirstBytes(LoadWord(text), length));
    }
    const uint64_t first = Mix(start, LoadWord(text));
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
      shift_(count > 1 ? static_cast<uint32_t>(64 - std::countr_zero(count)) : 63) {}

const InternedString* JsonTextCache::Find(BindingAllocator& allocator, const char* text,
                                          size_t length) {
    if (count_ == 0 || length == 0) {
        return nullptr;
    }
    const uint64_t hash = HashSample(text, length);
    Entry& entry = entries_[count_ > 1 ? hash >> shift_ : 0];
    const auto check = static_cast<uint32_t>(hash);
    const InternedString* record = entry.record;
    if (record != nullptr && entry.check == check && record->text.size() == length &&
        std::memcmp(record->text.data(), text, length) == 0) {
        return record;
    }
    const InternedString* found = allocator.InternString(text, length);
    if (record != nullptr) {
        allocator.ReleaseString(record);
    }
    entry.record = found;
    entry.check = check;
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
