#include "binding/value/internal/interned_string_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "binding/value/binding_allocator.h"
#include "binding/value/binding_pool.h"
#include "binding/value/internal/size_class.h"
#include "common/hash.h"
#include "common/memory.h"
#include "tests/binding/heap_counters.h"

namespace Ostrel {
namespace {

using Internal::InternedStringSet;

// A set over its own tree allocator, emptied before the allocator goes.
class StringSetTest : public ::testing::Test {
protected:
    void TearDown() override {
        set_.Clear();
        EXPECT_EQ(BindingPool::Global().PagesOut(), pagesBefore_);
        BindingAllocator::Destroy(allocator_);
    }

    const InternedString* Add(const std::string& text) {
        return set_.Insert(text.data(), text.size(), HashName(text.c_str()));
    }
    const InternedString* Find(const std::string& text) const {
        return set_.Find(text.data(), text.size(), HashName(text.c_str()));
    }

    uint32_t pagesBefore_ = BindingPool::Global().PagesOut();
    BindingAllocator* allocator_ = BindingAllocator::Create();
    InternedStringSet set_{allocator_};
};

TEST_F(StringSetTest, GrowsByDoublingBeforeRecordsOutnumberBucketsAndKeepsEveryRecord) {
    EXPECT_EQ(set_.BucketCount(), 8u);
    std::vector<const InternedString*> records;
    for (uint32_t i = 0; i < 1000; ++i) {
        records.push_back(Add("text" + std::to_string(i)));
        const uint32_t size = i + 1;
        ASSERT_EQ(set_.Size(), size);
        // The smallest power of two, 8 at least, that the records do not outnumber.
        uint32_t expected = 8;
        while (expected < size) {
            expected *= 2;
        }
        ASSERT_EQ(set_.BucketCount(), expected) << size;
        if (size == 8 || size == 9 || size == 17 || size == 1000) {
            for (uint32_t j = 0; j < size; ++j) {
                ASSERT_EQ(Find("text" + std::to_string(j)), records[j]) << size << " " << j;
            }
        }
    }
    EXPECT_EQ(Find("text1000"), nullptr);
    for (uint32_t i = 0; i < 1000; i += 2) {
        set_.Erase(records[i]);
    }
    EXPECT_EQ(set_.Size(), 500u);
    for (uint32_t i = 0; i < 1000; ++i) {
        EXPECT_EQ(Find("text" + std::to_string(i)), i % 2 == 0 ? nullptr : records[i]);
    }
}

// Nodes come from the tree's allocator; only a growing bucket array touches the heap.
TEST_F(StringSetTest, NodesComeFromThePoolAndOnlyGrowthUsesTheHeap) {
    const char* const texts[] = {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"};
    auto add = [this](const char* text) {
        return set_.Insert(text, std::strlen(text), HashName(text));
    };
    // The allocator's size-class table and a page from the supply come from the heap once;
    // held here (one block more than the inline page has), they leave the nodes only the pool.
    constexpr uint32_t kNodeSize = sizeof(Internal::StringSetNode);
    std::vector<void*> held(
        Internal::BlocksPerPage(Internal::ClassBlockSize(Internal::SizeClassIndex(kNodeSize)),
                                Internal::kInlinePageSize) +
        1);
    for (void*& block : held) {
        block = allocator_->Allocate(kNodeSize);
    }
    const uint64_t allocations = Testing::HeapCounter(kAllocations);
    const uint64_t frees = Testing::HeapCounter(kFrees);
    for (int i = 0; i < 8; ++i) {
        add(texts[i]);
    }
    EXPECT_EQ(Testing::HeapCounter(kAllocations), allocations);
    add(texts[8]);
    EXPECT_EQ(Testing::HeapCounter(kAllocations), allocations + 1);
    EXPECT_EQ(Testing::HeapCounter(kFrees), frees + 1);
    for (void* block : held) {
        allocator_->Free(block, kNodeSize);
    }
}

// Records with one hash share a chain; they are told apart by length and then by bytes, and
// each can leave the chain from the head, the middle or the tail.
TEST_F(StringSetTest, RecordsOfOneChainAreFoundAndReleasedInAnyOrder) {
    const std::vector<std::string> texts = {"alpha", "alphb", "alph", "alphabet"};
    const uint32_t hash = 0x5A5A5A58u;
    std::vector<size_t> order = {0, 1, 2, 3};
    do {
        std::vector<const InternedString*> records;
        for (const std::string& text : texts) {
            records.push_back(set_.Insert(text.data(), text.size(), hash));
        }
        EXPECT_EQ(set_.Find("alphc", 5, hash), nullptr);
        for (size_t step = 0; step < order.size(); ++step) {
            set_.Erase(records[order[step]]);
            for (size_t i = 0; i < texts.size(); ++i) {
                const bool erased = std::find(order.begin(), order.begin() + step + 1, i) !=
                                    order.begin() + step + 1;
                EXPECT_EQ(set_.Find(texts[i].data(), texts[i].size(), hash),
                          erased ? nullptr : records[i]);
            }
        }
        EXPECT_EQ(set_.Size(), 0u);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Texts sharing one FNV-1a hash are cheap to make: two 5-byte blocks that lead one hash state
// to one next state can follow each other in any choice, so n such pairs give 2^n texts of one
// hash. Each byte step is (state ^ byte) * prime, so two 4-byte prefixes whose states differ only
// in the low byte meet after one more byte each; a birthday search over the upper 24 bits finds
// such prefixes in a few thousand tries.
std::vector<std::string> TextsOfOneHash(int pairs) {
    auto prefix = [](uint32_t number) {
        std::string text(4, '\1');
        for (char& c : text) {
            c = static_cast<char>(1 + number % 255);  // never a zero byte
            number /= 255;
        }
        return text;
    };
    std::vector<std::string> texts = {""};
    uint32_t state = kFnvOffsetBasis;
    uint32_t number = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        // Upper 24 bits of the state reached -> that state and the prefix number.
        std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> seen;
        std::string first;
        std::string second;
        while (first.empty()) {
            const std::string text = prefix(number);
            const uint32_t reached = HashBytes(text.data(), text.size(), state);
            const auto [found, added] = seen.emplace(reached >> 8, std::pair(reached, number));
            if (!added) {
                // The low bytes differ (the prefix steps are one-to-one), so a last byte for each
                // that makes them equal before the final multiply always exists.
                const uint8_t low = static_cast<uint8_t>(found->second.first ^ reached);
                const uint8_t last = low == 1 ? 2 : 1;
                first = prefix(found->second.second) + static_cast<char>(last);
                second = text + static_cast<char>(last ^ low);
            }
            ++number;
        }
        std::vector<std::string> longer;
        for (const std::string& text : texts) {
            longer.push_back(text + first);
            longer.push_back(text + second);
        }
        texts = std::move(longer);
        state = HashBytes(first.data(), first.size(), state);
    }
    return texts;
}

// Made to share one chain, such texts would make every lookup walk all of them: past a short
// chain the set buckets by its keyed hash instead, and no lookup compares more than a few.
TEST_F(StringSetTest, TextsMadeToShareAHashStillMeetShortChains) {
    const std::vector<std::string> texts = TextsOfOneHash(11);
    ASSERT_EQ(texts.size(), 2048u);
    const uint32_t hash = HashName(texts.front().c_str());
    std::vector<const InternedString*> records;
    for (const std::string& text : texts) {
        ASSERT_EQ(HashName(text.c_str()), hash) << text;
        ASSERT_EQ(Find(text), nullptr) << text;
        records.push_back(Add(text));
        ASSERT_LE(set_.LongestChain(), InternedStringSet::kLongChain + 1) << set_.Size();
    }
    EXPECT_TRUE(set_.IsKeyed());
    EXPECT_LE(set_.LongestChain(), 12u);
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(Find(texts[i]), records[i]);
        EXPECT_EQ(records[i]->hash, hash);  // the stored hash stays FNV-1a
    }
    for (size_t i = 0; i < texts.size(); i += 2) {
        set_.Erase(records[i]);
    }
    EXPECT_EQ(set_.Size(), texts.size() / 2);
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(Find(texts[i]), i % 2 == 0 ? nullptr : records[i]);
    }
}

// Ordinary texts never come near the bound: the set keeps bucketing by the stored hash.
TEST_F(StringSetTest, OrdinaryTextsKeepTheStoredHashForBuckets) {
    for (int i = 0; i < 20000; ++i) {
        Add("member" + std::to_string(i));
    }
    EXPECT_FALSE(set_.IsKeyed());
    EXPECT_LT(set_.LongestChain(), InternedStringSet::kLongChain / 2);
}

}  // namespace
}  // namespace Ostrel
