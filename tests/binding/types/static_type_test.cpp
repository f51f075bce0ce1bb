/*
 * Checks the per-type records that give a C++ type a process-wide id and a printable name. A type
 * has two records with one id: the id form, whose name is the id in hexadecimal, and the full
 * form, whose name is the spelled-out type. Ids pass through a claim step that moves on when the
 * proposed id is taken, and claims last as long as the process, so cases here share that state and
 * must not reuse each other's ids.
 */
#include "binding/types/static_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "binding/value/binding_property.h"

namespace Ostrel {
namespace {

struct FirstProbe {};
struct SecondProbe {};
template <typename T>
struct Wrapper {};

TEST(StaticTypeTest, EachTypeHasOneRecordAndItsOwnId) {
    const StaticTypeRecord* first = StaticType<FirstProbe>::Get();
    EXPECT_EQ(first, StaticType<FirstProbe>::Get());
    std::vector<uint32_t> ids = {first->id,
                                 StaticType<SecondProbe>::Get()->id,
                                 StaticType<Wrapper<FirstProbe>>::Get()->id,
                                 StaticType<Wrapper<SecondProbe>>::Get()->id,
                                 StaticType<int32_t>::Get()->id,
                                 StaticType<uint32_t>::Get()->id,
                                 StaticType<std::string>::Get()->id,
                                 StaticType<void>::Get()->id};
    // Compares each pair once, 28 pairs for the eight ids, so a clash between template instances
    // or between signed and unsigned integers is reported with its positions.
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j) {
            EXPECT_NE(ids[i], ids[j]) << i << " and " << j;
        }
    }
}

TEST(StaticTypeTest, QualifiedFormsAreThePlainType) {
    // Const and references are stripped before the lookup, but a pointer is a type of its own with
    // its own record.
    EXPECT_EQ(StaticType<const FirstProbe>::Get(), StaticType<FirstProbe>::Get());
    EXPECT_EQ(StaticType<const FirstProbe&>::Get(), StaticType<FirstProbe>::Get());
    EXPECT_EQ(StaticType<FirstProbe&&>::GetFullForm(), StaticType<FirstProbe>::GetFullForm());
    EXPECT_NE(StaticType<FirstProbe*>::Get(), StaticType<FirstProbe>::Get());
}

TEST(StaticTypeTest, IdFormNamesTheIdInEightUpperCaseDigits) {
    for (const StaticTypeRecord* record :
         {StaticType<FirstProbe>::Get(), StaticType<void>::Get(), StaticType<double>::Get()}) {
        // A hash sign, eight digits and the terminator take 10 bytes, which fits.
        char expected[16];
        std::snprintf(expected, sizeof(expected), "#%08X", record->id);
        EXPECT_STREQ(record->name, expected);
        // Compares addresses, not characters: the name points into the record's own text buffer,
        // so it is valid only as long as the record is.
        EXPECT_EQ(record->name, record->text);
    }
}

TEST(StaticTypeTest, IdsWithAZeroHighDigitKeepTheirLeadingZeros) {
    // One record is rebuilt for each value, so each name has to be checked before the next call
    // overwrites it.
    StaticTypeRecord record{};
    EXPECT_STREQ(Internal::BuildIdFormRecord(record, 0x00ABCDEFu)->name, "#00ABCDEF");
    EXPECT_STREQ(Internal::BuildIdFormRecord(record, 0x7u)->name, "#00000007");
    EXPECT_STREQ(Internal::BuildIdFormRecord(record, 0xFFFFFFFFu)->name, "#FFFFFFFF");
}

TEST(StaticTypeTest, FullFormSharesTheIdAndNamesTheQualifiedType) {
    const StaticTypeRecord* idForm = StaticType<BindingProperty>::Get();
    const StaticTypeRecord* fullForm = StaticType<BindingProperty>::GetFullForm();
    EXPECT_NE(idForm, fullForm);
    EXPECT_EQ(idForm->id, fullForm->id);
    EXPECT_STREQ(fullForm->name, "Ostrel::BindingProperty");
    // Only a part of the name is compared, because the spelling of a type in an anonymous
    // namespace differs between compilers.
    EXPECT_NE(std::strstr(StaticType<Wrapper<SecondProbe>>::GetFullForm()->name, "Wrapper<"),
              nullptr);
}

// Claims last for the process, so each run of a case proposes ids of a block of its own, far
// from the hashed ids of real types.
uint32_t FreshIdBlock() {
    static uint32_t next = 0xF0000000u;
    const uint32_t block = next;
    // A step of 16 leaves room for the four ids a run claims, block to block + 3, so a repeated
    // run starts on free ids.
    next += 16;
    return block;
}

TEST(StaticTypeTest, AnIdTakenByAnotherNameMovesToTheNextFreeOne) {
    const uint32_t taken = StaticType<FirstProbe>::Get()->id;
    // The other name is pushed to a higher id, and the first owner keeps the one it has.
    EXPECT_GT(Internal::ClaimStaticTypeId(taken, "some::OtherType"), taken);
    EXPECT_EQ(StaticType<FirstProbe>::Get()->id, taken);

    const uint32_t block = FreshIdBlock();
    EXPECT_EQ(Internal::ClaimStaticTypeId(block, "some::BlockType"), block);
    EXPECT_EQ(Internal::ClaimStaticTypeId(block, "some::NextType"), block + 1);
    // Even under the same spelling: two anonymous-namespace types print alike.
    EXPECT_EQ(Internal::ClaimStaticTypeId(block, "some::NextType"), block + 2);
    // The search goes upward from the proposed id: block + 1 and block + 2 were claimed above, so
    // this one ends at block + 3.
    EXPECT_EQ(Internal::ClaimStaticTypeId(block + 1, "some::LastType"), block + 3);
}

// Kept for the race below; if another case asked for its record earlier, the threads would no
// longer be the first to ask.
struct RacedProbe {};

TEST(StaticTypeTest, ThreadsAskingFirstAtOnceGetTheSameRecord) {
    // Sized before the threads start, so each thread writes only its own slot and no lock is
    // needed; the slots are read after the joins.
    std::vector<const StaticTypeRecord*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = StaticType<RacedProbe>::Get(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const StaticTypeRecord* record : seen) {
        EXPECT_EQ(record, seen[0]);
        EXPECT_STREQ(record->name, seen[0]->text);
    }
}

}  // namespace
}  // namespace Ostrel
