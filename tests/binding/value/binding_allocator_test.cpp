/*
 * Checks how an allocator interns texts: equal texts within one allocator share one record, which
 * counts its holders and goes away with the last release. Each InternString therefore needs one
 * ReleaseString on the same allocator, and the cases end by checking that no record is left. The
 * empty text is an exception, a static record common to all allocators that is never counted.
 * Texts arrive as C strings, as strings, with a length or as another allocator's record, and must
 * reach the same record by each way.
 */
#include "binding/value/binding_allocator.h"

#include <gtest/gtest.h>

#include <string>

#include "binding/value/binding_pool.h"
#include "common/hash.h"

namespace Ostrel {
namespace {

class InternTest : public ::testing::Test {
protected:
    void SetUp() override { allocator_ = BindingAllocator::Create(); }
    // The cases give back what they interned before this runs, so the allocator is destroyed
    // without live records.
    void TearDown() override { BindingAllocator::Destroy(allocator_); }
    BindingAllocator* allocator_ = nullptr;
};

TEST_F(InternTest, EqualTextsShareOneCountedRecordUntilTheLastRelease) {
    const InternedString* first = allocator_->InternString("lootName");
    // A copy has a buffer of its own, so finding the same record shows that the content is
    // compared and not the address.
    std::string copy = "lootName";
    const InternedString* second = allocator_->InternString(copy.c_str());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount, 2u);
    EXPECT_EQ(first->text, "lootName");
    EXPECT_EQ(first->hash, HashName("lootName"));
    EXPECT_EQ(allocator_->StringCount(), 1u);
    // The count goes from 2 to 1 and the record stays for the other holder; only the second
    // release, from 1 to 0, removes it from the table.
    allocator_->ReleaseString(first);
    EXPECT_EQ(second->refCount, 1u);
    EXPECT_EQ(allocator_->StringCount(), 1u);
    allocator_->ReleaseString(second);
    EXPECT_EQ(allocator_->StringCount(), 0u);
}

TEST_F(InternTest, EmptyAndNullTextsAreTheStaticRecordWhichIsNeverCounted) {
    const InternedString* empty = BindingAllocator::EmptyString();
    EXPECT_EQ(allocator_->InternString(""), empty);
    EXPECT_EQ(allocator_->InternString(nullptr), empty);
    EXPECT_EQ(allocator_->InternString(std::string()), empty);
    // The text is two characters long but starts with a zero byte, so it is cut to nothing and
    // counts as empty.
    EXPECT_EQ(allocator_->InternString(std::string("\0x", 2)), empty);
    EXPECT_EQ(empty->refCount, 0u);
    // Two releases without a matching count must leave it at 0 and not wrap it around, so callers
    // need not treat the empty record specially.
    allocator_->ReleaseString(empty);
    allocator_->ReleaseString(empty);
    EXPECT_EQ(empty->refCount, 0u);
    EXPECT_EQ(empty->text, "");
    EXPECT_EQ(allocator_->StringCount(), 0u);
}

TEST_F(InternTest, TwoTreesHoldSeparateRecords) {
    BindingAllocator* other = BindingAllocator::Create();
    const InternedString* mine = allocator_->InternString("CHAMPION");
    const InternedString* theirs = other->InternString("CHAMPION");
    // The hash depends on the text alone, but the record belongs to its allocator, so it has to be
    // released there, before that allocator is destroyed.
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine->hash, theirs->hash);
    EXPECT_EQ(mine->refCount, 1u);
    other->ReleaseString(theirs);
    BindingAllocator::Destroy(other);
    allocator_->ReleaseString(mine);
}

TEST_F(InternTest, AMovedStringGivesUpItsBufferAndEndsAtItsFirstZero) {
    // A hundred characters are too long for a string's inline buffer, so the text lies on the heap
    // and its address can survive the move. A short text would be copied and the check on the
    // address would fail.
    std::string moved(100, 'x');
    const char* buffer = moved.data();
    const InternedString* record = allocator_->InternString(std::move(moved));
    EXPECT_EQ(record->text.data(), buffer);
    EXPECT_EQ(record->text.size(), 100u);
    allocator_->ReleaseString(record);

    // A text with an embedded zero is the same text as its part before the zero, whichever way
    // it comes in, so one record never stands for two different texts.
    const InternedString* shortFirst = allocator_->InternString("ab");
    // The explicit length is needed: without it the string constructor would itself stop at the
    // zero byte and the case would test nothing.
    const InternedString* cut = allocator_->InternString(std::string("ab\0cd", 5));
    EXPECT_EQ(cut, shortFirst);
    EXPECT_EQ(cut->text.size(), 2u);
    const InternedString* cutFirst = allocator_->InternString(std::string("pq\0rs", 5));
    EXPECT_EQ(cutFirst->text, "pq");
    EXPECT_EQ(allocator_->InternString("pq"), cutFirst);
    // One entry for each of the four interns. The record for "pq" was interned twice, so it
    // appears twice, and "ab" appears under both of its names.
    for (const InternedString* held : {shortFirst, cut, cutFirst, cutFirst}) {
        allocator_->ReleaseString(held);
    }
    EXPECT_EQ(allocator_->StringCount(), 0u);
}

// A caller that knows the length hands it over; the text still ends at its first zero byte and
// shares its record with the same text interned any other way.
TEST_F(InternTest, ATextGivenWithItsLengthIsCutAtItsFirstZero) {
    struct Case {
        const char* text;
        size_t length;
        const char* same;  // the zero-terminated text that names the same record
    };
    // The text ends at the given length or at the first zero byte, whichever comes first: "abcdef"
    // with 3 gives "abc", and "ab" followed by a zero gives "ab" even with length 5. A null text
    // is empty whatever its length.
    const Case cases[] = {
        {"ab\0cd", 5, "ab"},
        {"abcdef", 3, "abc"},
        {"abcdef", 6, "abcdef"},
        {"\0ab", 3, ""},
        {"abc", 0, ""},
        {nullptr, 4, ""},
        {"x\0", 2, "x"},
        {"text\0\0", 6, "text"},
        {"lootName", 8, "lootName"},
        // Longer than the part of a text that is scanned byte by byte.
        {"0123456789abcdefXYZ\0tail", 24, "0123456789abcdefXYZ"},
        {"0123456789abcdefghij", 18, "0123456789abcdefgh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.same);
        const InternedString* byLength = allocator_->InternString(c.text, c.length);
        const InternedString* byText = allocator_->InternString(c.same);
        EXPECT_EQ(byLength, byText);
        EXPECT_EQ(byLength->text, c.same);
        EXPECT_EQ(byLength->hash, HashName(c.same));
        // Two holders, one by length and one by text, make a count of 2. The empty record keeps
        // its count of 0, so it is left out of this check.
        if (byLength != BindingAllocator::EmptyString()) {
            EXPECT_EQ(byLength->refCount, 2u);
        }
        allocator_->ReleaseString(byLength);
        allocator_->ReleaseString(byText);
        // Checked inside the loop, so a record left behind is reported with the case that caused
        // it.
        EXPECT_EQ(allocator_->StringCount(), 0u);
    }
    EXPECT_EQ(BindingAllocator::EmptyString()->refCount, 0u);
}

// A record of another tree brings its text's hash and length along; the text gets this tree's
// own record, the same one its text would get.
TEST_F(InternTest, ARecordOfAnotherTreeIsInternedAsItsText) {
    BindingAllocator* other = BindingAllocator::Create();
    for (const char* text : {"CHAMPION", "a text longer than the scanned start of a text"}) {
        const InternedString* theirs = other->InternString(text);
        // Takes the text over without becoming a holder of the other record, whose count stays at
        // 1 below.
        const InternedString* mine = allocator_->InternString(*theirs);
        EXPECT_NE(mine, theirs);
        EXPECT_EQ(mine, allocator_->InternString(text));
        EXPECT_EQ(mine->text, text);
        EXPECT_EQ(mine->hash, theirs->hash);
        EXPECT_EQ(mine->refCount, 2u);
        EXPECT_EQ(theirs->refCount, 1u);
        allocator_->ReleaseString(mine);
        allocator_->ReleaseString(mine);
        other->ReleaseString(theirs);
    }
    // The empty record is common to all allocators, so it maps to itself and adds nothing to the
    // table.
    EXPECT_EQ(allocator_->InternString(*BindingAllocator::EmptyString()),
              BindingAllocator::EmptyString());
    EXPECT_EQ(allocator_->StringCount(), 0u);
    EXPECT_EQ(other->StringCount(), 0u);
    BindingAllocator::Destroy(other);
}

TEST_F(InternTest, ManyStringsStayDistinctAndFindable) {
    std::vector<const InternedString*> records;
    for (int i = 0; i < 300; ++i) {
        // The number's string is gone at the end of this statement, so the record must hold a copy
        // of the text.
        records.push_back(allocator_->InternString(std::to_string(i).c_str()));
    }
    EXPECT_EQ(allocator_->StringCount(), 300u);
    for (int i = 0; i < 300; ++i) {
        // The second round has to find all 300 records again after the table has filled up. It
        // also adds a holder to each, which is why each is released twice below.
        EXPECT_EQ(allocator_->InternString(std::to_string(i).c_str()), records[i]);
        EXPECT_EQ(records[i]->refCount, 2u);
    }
    for (const InternedString* record : records) {
        allocator_->ReleaseString(record);
        allocator_->ReleaseString(record);
    }
    EXPECT_EQ(allocator_->StringCount(), 0u);
    // Pages must be back once the last record is released, while the allocator still lives. The
    // comparison is with zero, so no other tree in the process may hold a page at this point.
    EXPECT_EQ(BindingPool::Global().PagesOut(), 0u);
}

}  // namespace
}  // namespace Ostrel
