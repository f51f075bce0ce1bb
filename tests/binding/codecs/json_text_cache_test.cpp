#include "binding/codecs/internal/json_text_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/value/binding_property.h"

namespace Ostrel {
namespace {

using Internal::JsonTextCache;

// A text as the reader hands it over, with bytes after it that are no part of it.
std::string InBuffer(const std::string& text, char after = 'x') {
    return text + std::string(8, after);
}

TEST(JsonTextCacheTest, EntriesGrowWithTheDocumentInPowersOfTwo) {
    EXPECT_EQ(JsonTextCache::EntriesFor(0), 0u);
    EXPECT_EQ(JsonTextCache::EntriesFor(JsonTextCache::kMinDocument - 1), 0u);
    EXPECT_EQ(JsonTextCache::EntriesFor(JsonTextCache::kMinDocument),
              JsonTextCache::kMinDocument / JsonTextCache::kDocumentBytesPerEntry);
    EXPECT_EQ(JsonTextCache::EntriesFor(100 * JsonTextCache::kDocumentBytesPerEntry), 128u);
    EXPECT_EQ(JsonTextCache::EntriesFor(size_t{1} << 30), JsonTextCache::kMaxEntries);
    for (size_t length = JsonTextCache::kMinDocument; length < (size_t{1} << 20);
         length = length * 3 + 1) {
        const uint32_t entries = JsonTextCache::EntriesFor(length);
        EXPECT_EQ(entries & (entries - 1), 0u) << length;
    }
}

// A text met again is the record met before, whatever follows it in the buffer; texts that share
// an entry take it over in turn and are still told apart; every reference the cache took is
// given back. The records are held by values, as the reader's are.
TEST(JsonTextCacheTest, FindsTheRecordOfEachTextAndGivesItsReferencesBack) {
    for (uint32_t count : {1u, 2u, 64u}) {
        SCOPED_TRACE(count);
        BindingProperty root;
        BindingAllocator& allocator = *root.GetAllocator();
        std::vector<JsonTextCache::Entry> entries(count, JsonTextCache::Entry{nullptr, 0});
        JsonTextCache cache(entries.data(), count);
        // Texts of 40 bytes that differ only in bytes the hash does not sample share its value.
        const std::string base = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
        std::string unsampled = base;
        unsampled[27] = '!';
        // Texts of eight bytes or fewer are told apart by their head alone, longer ones with
        // the same head by the rest.
        const std::vector<std::string> texts = {"a",        "ab",        "abcdefgh",
                                                "abcdefgi", "abcdefghi", "abcdefghj",
                                                base,       unsampled,   std::string(100, 'z')};
        std::vector<const InternedString*> records;
        for (const std::string& text : texts) {
            const std::string buffer = InBuffer(text);
            records.push_back(cache.Find(allocator, buffer.data(), text.size()));
            ASSERT_NE(records.back(), nullptr);
            EXPECT_EQ(records.back()->text, text);
            root.AppendElement().SetStringRecord(records.back());
        }
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < texts.size(); ++i) {
                const std::string buffer = InBuffer(texts[i], round == 0 ? '\0' : '~');
                EXPECT_EQ(cache.Find(allocator, buffer.data(), texts[i].size()), records[i])
                    << texts[i];
            }
        }
        cache.Release(allocator);
        for (const InternedString* record : records) {
            EXPECT_EQ(record->refCount, 1u) << record->text;
        }
        const std::string buffer = InBuffer("a");
        EXPECT_EQ(cache.Find(allocator, buffer.data(), 1), nullptr);
        root.Destroy();
        EXPECT_EQ(allocator.StringCount(), 0u);
    }
}

// Nothing is cached for an empty text or without entries; a text with a zero is interned cut
// there, as the reader's other path does.
TEST(JsonTextCacheTest, EmptyTextsNoTableAndTextsWithAZero) {
    BindingProperty root;
    BindingAllocator& allocator = *root.GetAllocator();
    JsonTextCache none(nullptr, 0);
    const std::string text = InBuffer("text");
    EXPECT_EQ(none.Find(allocator, text.data(), 4), nullptr);

    std::vector<JsonTextCache::Entry> entries(16, JsonTextCache::Entry{nullptr, 0});
    JsonTextCache cache(entries.data(), 16);
    EXPECT_EQ(cache.Find(allocator, text.data(), 0), nullptr);
    const std::string withZero = InBuffer(std::string("ab\0cd", 5));
    const InternedString* cut = cache.Find(allocator, withZero.data(), 5);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->text, "ab");
    EXPECT_EQ(cache.Find(allocator, withZero.data(), 5), cut);
    cache.Release(allocator);
    EXPECT_EQ(allocator.StringCount(), 0u);
}

// The cache's own reference keeps a record whose values went, so the record found later is
// still the live one.
TEST(JsonTextCacheTest, ARecordOutlivesTheValuesThatUsedIt) {
    BindingProperty root;
    BindingAllocator& allocator = *root.GetAllocator();
    std::vector<JsonTextCache::Entry> entries(16, JsonTextCache::Entry{nullptr, 0});
    JsonTextCache cache(entries.data(), 16);
    const std::string text = InBuffer("replaced value");
    const InternedString* record = cache.Find(allocator, text.data(), 14);
    root["a"].SetStringRecord(record);
    root["a"].SetSigned(1);
    EXPECT_EQ(record->refCount, 1u);
    EXPECT_EQ(cache.Find(allocator, text.data(), 14), record);
    root["b"].SetStringRecord(record);
    cache.Release(allocator);
    EXPECT_EQ(root["b"].GetString(), "replaced value");
    EXPECT_EQ(record->refCount, 1u);
}

}  // namespace
}  // namespace Ostrel
