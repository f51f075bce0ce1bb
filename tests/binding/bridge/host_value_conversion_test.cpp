#include "binding/bridge/host_value_conversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "binding/bridge/internal/host_value_block_writer.h"
#include "binding/types/binding_registry.h"
#include "binding/types/static_type.h"
#include "binding/value/binding_allocator.h"
#include "binding/value/binding_property.h"
#include "common/hash.h"
#include "common/memory.h"
#include "common/nesting_limit.h"
#include "tests/binding/refusing_heap.h"
#include "tests/binding/value_makers.h"

namespace Ostrel {
namespace {

// The underlying type is int, so an enum value may be negative, as one case below needs.
enum class Slot { Head = 2, Chest = 5 };

// Returns a copy because the record fields are packed, while gtest's macros bind references, which
// need aligned objects.
template <typename T>
T Get(T field) {
    return field;
}

// A record and the error record of one conversion, both released at the end of the test.
struct Conversion {
    // Both calls are made whatever the outcome, since a zeroed or failed record releases nothing.
    // A Conversion must not be copied: two destructors would then free the same memory.
    ~Conversion() {
        FreeHostValue(record);
        FreeHostValueResult(error);
    }
    HostValue record{};
    HostValueResult error{};
};

// Builds a structure of nine members that covers the scalar kinds, text, bytes, the empty value
// and both containers, nested and empty.
BindingProperty MixedValue() {
    BindingProperty value;
    value["flag"].SetBool(1);
    value["signed"].SetSigned(-42);
    value["unsigned"].SetUnsigned(UINT64_MAX);
    value["float"].SetDouble(-0.5);
    value["text"].SetString("words");
    // The zero bytes show that a blob is carried by its count and does not end at a zero as
    // strings do.
    value["bytes"].SetBlob(std::vector<uint8_t>{0, 255, 0});
    // Naming a member is enough to create it, so it counts as one of the nine while holding the
    // empty value.
    value["nothing"];
    value["list"][0].SetString("first");
    value["list"][1]["inner"].SetSigned(1);
    value["list"][2].MakeCollection();
    value["object"].MakeStructure();
    return value;
}

TEST(HostValueConversionTest, ValueToRecordAndBackIsEqual) {
    BindingProperty value = MixedValue();
    Conversion conversion;
    ASSERT_TRUE(ToHostValue(conversion.error, conversion.record, value, nullptr));
    EXPECT_EQ(conversion.error.failed, 0);

    const HostValue& record = conversion.record;
    ASSERT_EQ(Get(record.kind), kHostStructure);
    // The nine include the member that holds the empty value. In key order "bytes" comes first, at
    // index 0, and "unsigned" last, at index 8.
    ASSERT_EQ(Get(record.payload.structure.count), 9u);
    // Members in key order, each key owned by its entry.
    const HostStructureEntry* entries = record.payload.structure.entries;
    EXPECT_STREQ(Get(entries[0].key), "bytes");
    EXPECT_EQ(Get(entries[0].value.kind), kHostOwnedBlob);
    EXPECT_EQ(entries[0].ownsKey, 1);
    EXPECT_STREQ(Get(entries[8].key), "unsigned");

    BindingProperty back;
    ASSERT_TRUE(FromHostValue(conversion.error, back, record, "body"));
    EXPECT_EQ(back, value);
}

TEST(HostValueConversionTest, EmptyContainersAndTheEmptyValue) {
    BindingProperty structure;
    structure.MakeStructure();
    BindingProperty collection;
    collection.MakeCollection();
    BindingProperty empty;
    struct Case {
        const BindingProperty* value;
        uint32_t kind;
    };
    for (const Case& c : {Case{&structure, kHostStructure}, Case{&collection, kHostCollection},
                          Case{&empty, kHostEmpty}}) {
        Conversion conversion;
        ASSERT_TRUE(ToHostValue(conversion.error, conversion.record, *c.value, nullptr));
        EXPECT_EQ(Get(conversion.record.kind), c.kind);
        // The count is read through the collection member for all three kinds, the structure and
        // the empty record included.
        EXPECT_EQ(Get(conversion.record.payload.collection.count), 0u);
        BindingProperty back;
        // Holds a number beforehand, so the comparison below also shows that reading replaces the
        // old value, even with the empty one.
        back.SetSigned(9);
        ASSERT_TRUE(FromHostValue(conversion.error, back, conversion.record, "p"));
        EXPECT_EQ(back, *c.value);
    }
}

TEST(HostValueConversionTest, EnumsByNameWithARegistryElseByNumber) {
    BindingRegistry registry;
    (void)registry.RegisterType<Slot>("Slot").AddEnumValue("Chest", 5).AddEnumValue("Head", 2);
    BindingProperty value;
    // The value carries its number and its type; the type is what lets the registry find the name.
    value.SetEnum({5, StaticType<Slot>::Get()});

    Conversion named;
    ASSERT_TRUE(ToHostValue(named.error, named.record, value, &registry));
    ASSERT_EQ(Get(named.record.kind), kHostOwnedString);
    EXPECT_STREQ(Get(named.record.payload.string.text), "Chest");
    // This 5 is the length of "Chest" without its terminator; that it equals the enum's number is
    // a coincidence.
    EXPECT_EQ(Get(named.record.payload.string.length), 5u);

    // Without a registry there is no name to look up, so the same value becomes the signed number
    // 5.
    Conversion numbered;
    ASSERT_TRUE(ToHostValue(numbered.error, numbered.record, value, nullptr));
    ASSERT_EQ(Get(numbered.record.kind), kHostSigned);
    EXPECT_EQ(Get(numbered.record.payload.signedValue), 5);

    // A value the enum does not name, negative here, is sign-extended.
    value.SetEnum({-1, StaticType<Slot>::Get()});
    Conversion unknown;
    ASSERT_TRUE(ToHostValue(unknown.error, unknown.record, value, &registry));
    ASSERT_EQ(Get(unknown.record.kind), kHostSigned);
    EXPECT_EQ(Get(unknown.record.payload.signedValue), -1);
}

TEST(HostValueConversionTest, StringsAreCutAtTheirFirstZeroBothWays) {
    BindingProperty value;
    // The explicit length keeps all five bytes in the string. Without it the constructor itself
    // would stop at the zero and the test would show nothing.
    value.SetString(std::string("ab\0cd", 5));
    Conversion conversion;
    ASSERT_TRUE(ToHostValue(conversion.error, conversion.record, value, nullptr));
    EXPECT_EQ(Get(conversion.record.payload.string.length), 2u);

    const char text[] = "xy\0z";
    HostValue borrowed{};
    borrowed.kind = kHostBorrowedString;
    // The length of 4 spans x, y, the zero and z, so the text ends at whichever comes first, the
    // zero or the length.
    borrowed.payload.string = {text, 4};
    BindingProperty back;
    ASSERT_TRUE(FromHostValue(conversion.error, back, borrowed, "p"));
    EXPECT_EQ(back.GetString(), "xy");
}

TEST(HostValueConversionTest, HostTextIsReadNoFurtherThanItsLength) {
    // A buffer of exactly three bytes and no terminator: reading past it is caught.
    auto text = std::make_unique<char[]>(3);
    std::memcpy(text.get(), "abc", 3);
    for (uint32_t kind : {kHostBorrowedString, kHostOwnedString}) {
        // Length 1 must give "a", and length 0 an empty string, which is still a string and not
        // the empty value.
        for (uint32_t length : {3u, 1u, 0u}) {
            HostValue record{};
            // Even as an owned string the record points at the test's own buffer, so it is never
            // passed to FreeHostValue.
            record.kind = kind;
            record.payload.string = {text.get(), length};
            HostValueResult error{};
            BindingProperty value;
            ASSERT_TRUE(FromHostValue(error, value, record, "p"));
            EXPECT_TRUE(value.IsString());
            EXPECT_EQ(value.GetString(), std::string("abc", length));
        }
    }
}

TEST(HostValueConversionTest, RepeatedStructureKeyKeepsTheLaterValue) {
    HostStructureEntry entries[3]{};
    entries[0].key = "k";
    entries[0].value.kind = kHostSigned;
    entries[0].value.payload.signedValue = 1;
    // Its value stays zeroed, which is the empty kind, yet the entry must still produce a member.
    entries[1].key = "other";
    entries[2].key = "k";
    entries[2].value.kind = kHostBool;
    entries[2].value.payload.boolean = 1;
    HostValue record{};
    record.kind = kHostStructure;
    record.payload.structure = {entries, 3};

    HostValueResult error{};
    BindingProperty value;
    ASSERT_TRUE(FromHostValue(error, value, record, "p"));
    // Three entries give two members, and the later "k" replaces the number 1 with a bool, so the
    // kind changes along with the value.
    EXPECT_EQ(value.Size(), 2u);
    EXPECT_EQ(value.FindMember("k").GetBool(), 1);
    EXPECT_TRUE(value.HasMember("other"));
}

// Each case is a record the reader must refuse, and the message it must give.
TEST(HostValueConversionTest, MalformedRecordsFailWithAMessageNamingTheParameter) {
    HostValue one{};
    one.kind = kHostBool;
    // Zero initialisation leaves the key null, which is the defect the last case needs.
    HostStructureEntry keyless{};

    struct Case {
        uint32_t kind;
        HostValue::Payload payload;
        std::string message;
    };
    std::vector<Case> cases(6);
    // Neither 11 nor the largest 32-bit number is a known kind, so the quoted kind name in the
    // message is empty.
    cases[0].kind = 11;
    cases[0].message =
        "Couldn't assign value to 'lootId' of type object because the input is of an "
        "incompatible type ''.";
    cases[1].kind = 0xFFFFFFFFu;
    cases[1].message = cases[0].message;
    // More elements than a collection can hold: refused before anything is reserved or read.
    cases[2].kind = kHostCollection;
    cases[2].payload.collection = {&one, BindingProperty::kMaxElementCount + 1};
    cases[2].message = "Couldn't assign value to 'lootId': the collection's " +
                       std::to_string(BindingProperty::kMaxElementCount + 1) +
                       " elements exceed the limit of " +
                       std::to_string(BindingProperty::kMaxElementCount) + ".";
    cases[3].kind = kHostOwnedString;
    // A null pointer is refused here because the length promises data. An empty container, with a
    // count of 0, is valid.
    cases[3].payload.string = {nullptr, 4};
    cases[3].message = "Couldn't assign value to 'lootId' because the input string has no data.";
    cases[4].kind = kHostCollection;
    cases[4].payload.collection = {nullptr, 2};
    cases[4].message =
        "Couldn't assign value to 'lootId' because the input collection has no data.";
    cases[5].kind = kHostStructure;
    cases[5].payload.structure = {&keyless, 1};
    cases[5].message = "Couldn't assign value to 'lootId' because a structure entry has no key.";

    for (const Case& c : cases) {
        HostValue record{};
        record.kind = c.kind;
        record.payload = c.payload;
        HostValueResult error{};
        BindingProperty value;
        EXPECT_FALSE(FromHostValue(error, value, record, "lootId"));
        EXPECT_EQ(error.failed, 1);
        EXPECT_EQ(Get(error.error), c.message);
        // The message is an owned copy, so each case releases its own.
        FreeHostValueResult(error);
    }

    // A failure deep inside names the same parameter.
    HostValue inner[2]{};
    // The first element is a valid empty record, so the reader fails after part of the collection
    // has been read.
    inner[1].kind = 12;
    HostValue outer{};
    outer.kind = kHostCollection;
    outer.payload.collection = {inner, 2};
    HostValueResult error{};
    BindingProperty value;
    EXPECT_FALSE(FromHostValue(error, value, outer, "body"));
    EXPECT_EQ(Get(error.error), std::string("Couldn't assign value to 'body' of type object "
                                            "because the input is of an incompatible type ''."));
    FreeHostValueResult(error);
}

// depth levels of one-element collections (one-entry structures on odd levels when mixed)
// around a bool, in host memory that the bridge only reads.
std::vector<HostValue> Chain(uint32_t depth, std::vector<HostStructureEntry>& entries, bool mixed) {
    std::vector<HostValue> chain(depth + 1);
    entries.assign(depth, HostStructureEntry{});
    for (uint32_t i = 0; i < depth; ++i) {
        if (mixed && i % 2 == 1) {
            entries[i].key = "k";
            chain[i].kind = kHostStructure;
            chain[i].payload.structure = {&entries[i], 1};
        } else {
            chain[i].kind = kHostCollection;
            chain[i].payload.collection = {&chain[i + 1], 1};
        }
    }
    // Set before the copying below, because a structure on the last level takes its copy from this
    // record.
    chain[depth].kind = kHostBool;
    chain[depth].payload.boolean = 1;
    // Structure entries hold their value by copy: fill them from the deepest level up.
    for (uint32_t i = depth; i-- > 0;) {
        if (mixed && i % 2 == 1) {
            entries[i].value = chain[i + 1];
        }
    }
    return chain;
}

TEST(HostValueConversionTest, NestingIsBoundedByTheSharedLimit) {
    std::vector<HostStructureEntry> entries;
    std::vector<HostValue> atLimit = Chain(kMaxNestingDepth, entries, false);
    HostValueResult error{};
    BindingProperty value;
    ASSERT_TRUE(FromHostValue(error, value, atLimit[0], "p"));
    const BindingProperty* level = &value;
    for (uint32_t i = 0; i < kMaxNestingDepth; ++i) {
        level = &level->GetElement(0);
    }
    EXPECT_EQ(level->GetBool(), 1);

    const std::string expected =
        std::string("Couldn't assign value to 'p': ") + kNestingLimitMessage + ".";
    // Arrays and structures count towards the same limit, and the message is the same one level
    // too deep as at 100,000 levels.
    for (uint32_t depth : {kMaxNestingDepth + 1, 100000u}) {
        for (bool mixed : {false, true}) {
            std::vector<HostValue> chain = Chain(depth, entries, mixed);
            BindingProperty deep;
            EXPECT_FALSE(FromHostValue(error, deep, chain[0], "p"));
            EXPECT_EQ(error.failed, 1);
            EXPECT_EQ(Get(error.error), expected);
            FreeHostValueResult(error);
        }
    }
}

// Running out of memory at any request leaves no record half built and nothing unreleased.
TEST(HostValueConversionTest, RunningOutOfMemoryAnywhereLeavesNothingBehind) {
    InitMemory();
    // Built before the refusing heap is installed, so that building the tree itself cannot be
    // refused.
    const BindingProperty value = MixedValue();
    using Testing::RefusingHeap;
    RefusingHeap& heap = RefusingHeap::Get();
    uint32_t needed = 0;
    // Pass 0 refuses nothing and counts the requests; the later passes refuse request 1, 2 and so
    // on up to that count. With 12 requests there would be 13 passes. The first half of the
    // condition lets pass 0 start while the count is still 0.
    for (uint32_t refuseAt = 0; refuseAt == 0 || refuseAt <= needed; ++refuseAt) {
        SCOPED_TRACE(refuseAt);
        RefusingHeap::Install(refuseAt);
        HostValueResult error{};
        HostValue record{};
        const bool converted = ToHostValue(error, record, value, nullptr);
        if (refuseAt == 0) {
            needed = heap.requests;
            EXPECT_TRUE(converted);
            EXPECT_GT(needed, 10u);
        } else {
            EXPECT_FALSE(converted);
            EXPECT_EQ(error.failed, 1);
            // Even with memory refused, the caller gets a text to report.
            EXPECT_NE(Get(error.error), nullptr);
            EXPECT_EQ(Get(record.kind), kHostEmpty);
        }
        FreeHostValue(record);
        FreeHostValueResult(error);
        EXPECT_EQ(heap.live, 0);
        // Comes after both releases and the check, so the blocks go back to the heap they were
        // taken from before it is replaced.
        InstallAllocationCounters();
    }
}

using Testing::Object;
using Testing::Signed;
using Testing::String;

// A list of records that share their keys, one text and the enum's names: the form a published
// map or list has, large enough to be laid out in one block.
BindingProperty RecordList(uint32_t count) {
    BindingProperty list;
    for (uint32_t i = 0; i < count; ++i) {
        BindingProperty& record = list.AppendElement();
        record["id"].SetSigned(i);
        record["name"].SetString("record " + std::to_string(i));
        record["kind"].SetString("shared");
        record["empty"].SetString("");
        record["bytes"].SetBlob(std::vector<uint8_t>{1, 2, static_cast<uint8_t>(i)});
        record["slot"].SetEnum({i % 2 == 0 ? 2 : 7, StaticType<Slot>::Get()});
        record["nested"]["flag"].SetBool(1);
        record["none"].MakeCollection();
    }
    return list;
}

// Counts the memory layer's requests while a value is converted and released again.
struct ConversionRequests {
    uint32_t requests = 0;
    int64_t liveAfterRelease = 0;
};

ConversionRequests CountConversion(const BindingProperty& value) {
    InitMemory();
    Testing::RefusingHeap::Install(0);
    HostValueResult error{};
    HostValue record{};
    EXPECT_TRUE(ToHostValue(error, record, value, nullptr));
    ConversionRequests counted{Testing::RefusingHeap::Get().requests, 0};
    FreeHostValue(record);
    FreeHostValueResult(error);
    counted.liveAfterRelease = Testing::RefusingHeap::Get().live;
    InstallAllocationCounters();
    return counted;
}

TEST(HostValueConversionTest, ALargeTreeIsOneBlockWhoseEqualTextsAreShared) {
    BindingRegistry registry;
    (void)registry.RegisterType<Slot>("Slot").AddEnumValue("Chest", 5).AddEnumValue("Head", 2);
    const BindingProperty value = RecordList(40);
    Conversion conversion;
    ASSERT_TRUE(ToHostValue(conversion.error, conversion.record, value, &registry));
    const HostValue& record = conversion.record;
    ASSERT_EQ(Get(record.kind), kHostCollection);
    ASSERT_EQ(Get(record.payload.collection.count), 40u);

    // Read back as the host reads it: enums by name where the registry has one.
    BindingProperty expected = value;
    for (uint32_t i = 0; i < 40; ++i) {
        if (i % 2 == 0) {
            expected[i]["slot"].SetString("Head");
        } else {
            expected[i]["slot"].SetSigned(7);
        }
    }
    BindingProperty back;
    ASSERT_TRUE(FromHostValue(conversion.error, back, record, "body"));
    EXPECT_EQ(back, expected);

    const HostValue* items = record.payload.collection.items;
    const HostStructureEntry* first = items[0].payload.structure.entries;
    const HostStructureEntry* third = items[2].payload.structure.entries;
    // bytes, empty, id, kind, name, nested, none, slot
    ASSERT_EQ(Get(items[0].payload.structure.count), 8u);
    for (uint32_t m = 0; m < 8; ++m) {
        EXPECT_EQ(Get(first[m].key), Get(third[m].key)) << Get(first[m].key);
        EXPECT_EQ(first[m].ownsKey, 1);
    }
    EXPECT_EQ(Get(first[3].value.payload.string.text), Get(third[3].value.payload.string.text));
    EXPECT_EQ(Get(first[7].value.payload.string.text), Get(third[7].value.payload.string.text));
    EXPECT_STREQ(Get(first[4].value.payload.string.text), "record 0");
    EXPECT_STREQ(Get(third[4].value.payload.string.text), "record 2");
    EXPECT_EQ(Get(first[1].value.kind), kHostOwnedString);
    EXPECT_EQ(Get(first[1].value.payload.string.length), 0u);
    EXPECT_EQ(Get(first[6].value.kind), kHostCollection);
    EXPECT_EQ(Get(first[6].value.payload.collection.items), nullptr);
}

// The record-by-record form holds below the threshold, one block from it on; both release
// everything they took.
TEST(HostValueConversionTest, TreesFromTheBlockThresholdOnTakeOneRequest) {
    constexpr uint32_t kMinPieces = Internal::HostValueBlockWriter::kMinPieces;
    auto membersOf = [](uint32_t count) {
        BindingProperty value;
        for (uint32_t i = 0; i < count; ++i) {
            value["m" + std::to_string(i)].SetSigned(i);
        }
        return value;
    };
    // One array and a key per member.
    const ConversionRequests below = CountConversion(membersOf(kMinPieces - 2));
    EXPECT_EQ(below.requests, kMinPieces - 1);
    EXPECT_EQ(below.liveAfterRelease, 0);
    const ConversionRequests at = CountConversion(membersOf(kMinPieces - 1));
    EXPECT_EQ(at.requests, 1u);
    EXPECT_EQ(at.liveAfterRelease, 0);
    const ConversionRequests large = CountConversion(RecordList(100));
    EXPECT_EQ(large.requests, 1u);
    EXPECT_EQ(large.liveAfterRelease, 0);
    // A scalar or text at the root never gets a block.
    EXPECT_EQ(CountConversion(String("alone")).requests, 1u);
}

TEST(HostValueConversionTest, RunningOutOfMemoryForTheBlockLeavesNothingBehind) {
    const BindingProperty value = RecordList(20);
    InitMemory();
    Testing::RefusingHeap::Install(1);
    HostValueResult error{};
    HostValue record{};
    record.kind = kHostBool;  // released first, as any record handed in
    EXPECT_FALSE(ToHostValue(error, record, value, nullptr));
    EXPECT_EQ(error.failed, 1);
    EXPECT_STREQ(error.error, "Couldn't convert the value to a host value: out of memory.");
    EXPECT_EQ(Get(record.kind), kHostEmpty);
    FreeHostValueResult(error);
    EXPECT_EQ(Testing::RefusingHeap::Get().live, 0);
    InstallAllocationCounters();
}

// A tree made as one block may still be placed into a record built by hand, which releases it
// with everything else.
TEST(HostValueConversionTest, AOneBlockTreeGoesWithTheRecordThatHoldsIt) {
    const BindingProperty large = RecordList(10);
    const BindingProperty small = Object({{"a", Signed(1)}});
    InitMemory();
    Testing::RefusingHeap::Install(0);
    HostValue* items = AllocateHostValues(2);
    ASSERT_NE(items, nullptr);
    HostValueResult error{};
    ASSERT_TRUE(ToHostValue(error, items[0], large, nullptr));
    ASSERT_TRUE(ToHostValue(error, items[1], small, nullptr));
    HostValue outer{};
    SetHostCollection(outer, items, 2);
    {
        BindingProperty back;
        ASSERT_TRUE(FromHostValue(error, back, outer, "p"));
        // Without a registry the enums come back as their numbers.
        EXPECT_EQ(back.GetElement(0).Size(), 10u);
        EXPECT_EQ(back.GetElement(0).GetElement(3).FindMember("name").GetString(), "record 3");
        EXPECT_EQ(back.GetElement(0).GetElement(3).FindMember("slot").GetSigned(), 7);
        EXPECT_EQ(back.GetElement(1), small);
    }
    FreeHostValue(outer);
    FreeHostValue(outer);  // the first release left it empty
    FreeHostValueResult(error);
    EXPECT_EQ(Testing::RefusingHeap::Get().live, 0);
    InstallAllocationCounters();
}

// A record that borrows another's records where its value holds a placeholder reads back as the
// value with the other's value in its place, large or small, and releasing both, the borrower
// first, leaves nothing behind; a value that is the placeholder itself borrows nothing.
TEST(HostValueConversionTest, ABorrowingRecordReadsBackWithTheBorrowedValueInPlace) {
    for (uint32_t count : {0u, 1u, 40u}) {
        SCOPED_TRACE(count);
        const BindingProperty lent = RecordList(count);
        BindingProperty value = Object({{"version", Signed(2)}, {"wrapped", Object({})}});
        value["wrapped"]["entries"];
        const BindingProperty& placeholder = value.FindMember("wrapped").FindMember("entries");
        for (bool counted : {false, true}) {
            if (counted) {
                InitMemory();
                Testing::RefusingHeap::Install(0);
            }
            HostValueResult error{};
            HostValue owner{};
            HostValue borrower{};
            ASSERT_TRUE(ToHostValue(error, owner, lent, nullptr));
            ASSERT_TRUE(ToHostValueBorrowing(error, borrower, value, nullptr, placeholder, owner));
            if (counted && count == 40) {
                EXPECT_EQ(Testing::RefusingHeap::Get().requests, 2u);  // a block each
            }
            if (!counted) {
                BindingProperty back;
                ASSERT_TRUE(FromHostValue(error, back, borrower, "p"));
                // Without a registry the enums come back as their numbers, on both sides alike.
                BindingProperty expected = value;
                ASSERT_TRUE(FromHostValue(error, expected["wrapped"]["entries"], owner, "p"));
                EXPECT_EQ(back, expected);
            }
            FreeHostValue(borrower);
            FreeHostValue(owner);
            FreeHostValueResult(error);
            if (counted) {
                EXPECT_EQ(Testing::RefusingHeap::Get().live, 0);
                InstallAllocationCounters();
            }
        }
        HostValueResult unused{};
        HostValue owner{};
        HostValue whole{};
        ASSERT_TRUE(ToHostValue(unused, owner, lent, nullptr));
        ASSERT_TRUE(ToHostValueBorrowing(unused, whole, placeholder, nullptr, placeholder, owner));
        EXPECT_EQ(Get(whole.kind), kHostEmpty);
        FreeHostValue(whole);
        FreeHostValue(owner);
    }
}

// A key no tree owns lasts as long as the library: a tree made as one block points at its text
// instead of copying it, while a small tree, whose records may be released one by one, copies
// it as every other key.
TEST(HostValueConversionTest, KeysNoTreeOwnsAreNotCopiedIntoABlock) {
    const InternedString* name = BindingAllocator::EternalString("shared", 6, HashName("shared"));
    for (uint32_t count : {1u, 40u}) {
        SCOPED_TRACE(count);
        BindingProperty value;
        for (uint32_t i = 0; i < count; ++i) {
            value[i].MemberByKey(name).SetSigned(i);
            value[i]["own"].SetSigned(i);
        }
        Conversion conversion;
        ASSERT_TRUE(ToHostValue(conversion.error, conversion.record, value, nullptr));
        const HostValue& last = conversion.record.payload.collection.items[count - 1];
        const HostStructureEntry* entries = last.payload.structure.entries;
        EXPECT_STREQ(Get(entries[1].key), "shared");
        EXPECT_EQ(entries[1].ownsKey, 1);
        EXPECT_EQ(Get(entries[1].key) == name->text.c_str(), count == 40);
        BindingProperty back;
        ASSERT_TRUE(FromHostValue(conversion.error, back, conversion.record, "p"));
        EXPECT_EQ(back, value);
    }
}

}  // namespace
}  // namespace Ostrel
