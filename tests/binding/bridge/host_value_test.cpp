/*
 * Checks the builders and release functions of the host records, above all who owns which memory.
 * Records are made by the builders or filled in by hand, released once, and then examined for
 * leftovers. The fixture compares the number of live blocks before and after each test, so a leak
 * fails a test even where its body checks nothing about it.
 */
#include "binding/bridge/host_value.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "common/memory.h"

namespace Ostrel {
namespace {

// Blocks of the memory layer still live.
uint64_t LiveBlocks() {
    uint64_t counters[kAllocationCounterCount];
    GetAllocationCounters(counters);
    return counters[kAllocations] - counters[kFrees];
}

// Packed fields are read by value: gtest's macros take references, which need alignment.
template <typename T>
T Get(T field) {
    return field;
}

// Covers the whole record, so a pointer or length left in the payload is noticed even when the
// kind is already back to empty.
bool AllBytesZero(const void* record, size_t size) {
    auto* bytes = static_cast<const uint8_t*>(record);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

class HostValueRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitMemory();
        // The counters are not reset between tests, so the end is compared with this starting
        // number and not with zero.
        liveBefore = LiveBlocks();
    }
    // Every test releases what it made: the layer ends where it began.
    void TearDown() override { EXPECT_EQ(LiveBlocks(), liveBefore); }

    uint64_t liveBefore = 0;
};

TEST_F(HostValueRecordTest, KindNames) {
    // The index is the kind number. Owned and borrowed forms share a name, while 0, the empty
    // kind, and 11, past the last kind, have none.
    const std::array<const char*, 12> names = {"",      "bool",       "signed",    "unsigned",
                                               "float", "string",     "string",    "blob",
                                               "blob",  "collection", "structure", ""};
    for (uint32_t kind = 0; kind < names.size(); ++kind) {
        EXPECT_STREQ(HostValueKindName(kind), names[kind]) << kind;
    }
    EXPECT_STREQ(HostValueKindName(0xFFFFFFFFu), "");
}

TEST_F(HostValueRecordTest, ScalarBuildersJoinTheHalvesAndReleaseWhatWasThere) {
    HostValue value{};
    // Gives the first scalar builder something to release; if it only overwrote the record, the
    // check in TearDown would find the lost block.
    ASSERT_TRUE(SetHostString(value, "replaced"));

    // The low half comes first: 0xFFFFFFFE below 0xFFFFFFFF makes 0xFFFFFFFFFFFFFFFE, which is -2
    // as a signed number.
    SetHostSigned(value, 0xFFFFFFFEu, 0xFFFFFFFFu);
    EXPECT_EQ(Get(value.kind), kHostSigned);
    EXPECT_EQ(Get(value.payload.signedValue), -2);

    SetHostUnsigned(value, 0x89ABCDEFu, 0x01234567u);
    EXPECT_EQ(Get(value.kind), kHostUnsigned);
    EXPECT_EQ(Get(value.payload.unsignedValue), 0x0123456789ABCDEFull);

    SetHostBool(value, true);
    EXPECT_EQ(Get(value.kind), kHostBool);
    EXPECT_EQ(value.payload.boolean, 1);
    FreeHostValue(value);
}

TEST_F(HostValueRecordTest, OwnedStringAndBlobAreCopies) {
    char text[] = "abc";
    HostValue string{};
    ASSERT_TRUE(SetHostString(string, text));
    // Changes the source after the call, so the unchanged "abc" below proves that the record holds
    // a copy.
    text[0] = 'x';
    EXPECT_EQ(Get(string.kind), kHostOwnedString);
    EXPECT_EQ(Get(string.payload.string.length), 3u);
    EXPECT_STREQ(string.payload.string.text, "abc");

    const uint8_t bytes[] = {0, 1, 0, 2};
    HostValue blob{};
    ASSERT_TRUE(SetHostBlob(blob, bytes, sizeof bytes));
    EXPECT_EQ(Get(blob.kind), kHostOwnedBlob);
    ASSERT_EQ(Get(blob.payload.blob.count), 4u);
    EXPECT_NE(Get(blob.payload.blob.bytes), bytes);
    EXPECT_EQ(std::memcmp(blob.payload.blob.bytes, bytes, 4), 0);

    FreeHostValue(string);
    FreeHostValue(blob);
    // A released record is zeroed, which makes it the empty kind with no pointer left to release
    // again.
    EXPECT_TRUE(AllBytesZero(&string, sizeof string));
    EXPECT_TRUE(AllBytesZero(&blob, sizeof blob));
}

TEST_F(HostValueRecordTest, FreeLeavesBorrowedDataAndKeysAlone) {
    static const char kBorrowed[] = "borrowed";
    HostValue string{};
    string.kind = kHostBorrowedString;
    string.payload.string = {kBorrowed, 8};
    FreeHostValue(string);
    EXPECT_TRUE(AllBytesZero(&string, sizeof string));
    EXPECT_STREQ(kBorrowed, "borrowed");

    // A structure of an owned key holding a collection and a borrowed key holding a borrowed
    // blob: only the owned key, the collection's contents and the two arrays are freed.
    HostStructureEntry* entries = AllocateHostEntries(2);
    ASSERT_NE(entries, nullptr);
    // An owned key has to come from the memory layer, because FreeHostValue gives it back there.
    entries[0].key = MemStrDup("owned");
    entries[0].ownsKey = 1;
    HostValue* items = AllocateHostValues(2);
    ASSERT_NE(items, nullptr);
    ASSERT_TRUE(SetHostString(items[0], "element"));
    SetHostSigned(items[1], 7, 0);
    // The collection takes over the array, so the test does not free the items itself; they go
    // when the structure is released.
    SetHostCollection(entries[0].value, items, 2);
    // The ownsKey flag is not set here, which relies on the entries being handed out zeroed.
    entries[1].key = kBorrowed;
    entries[1].value.kind = kHostBorrowedBlob;
    entries[1].value.payload.blob = {reinterpret_cast<const uint8_t*>(kBorrowed), 3};
    HostValue structure{};
    SetHostStructure(structure, entries, 2);
    FreeHostValue(structure);
    EXPECT_TRUE(AllBytesZero(&structure, sizeof structure));
}

TEST_F(HostValueRecordTest, EmptyArraysAreNull) {
    // Null is the normal answer for a count of 0 but means failure for any other count, so a
    // caller must look at the count to tell them apart.
    EXPECT_EQ(AllocateHostValues(0), nullptr);
    EXPECT_EQ(AllocateHostEntries(0), nullptr);
    // More records than the layer's 32-bit sizes can hold.
    EXPECT_EQ(AllocateHostEntries(0xFFFFFFFFu), nullptr);

    HostValue collection{};
    // An empty collection is valid without an array and still differs in kind from the empty
    // value.
    SetHostCollection(collection, nullptr, 0);
    EXPECT_EQ(Get(collection.kind), kHostCollection);
    FreeHostValue(collection);
    EXPECT_EQ(Get(collection.kind), kHostEmpty);
}

TEST_F(HostValueRecordTest, ResultErrorIsAnOwnedCopyAndReplacesTheValue) {
    HostValueResult result{};
    // Stands for a value already stored when the error occurs; setting the error must release it.
    ASSERT_TRUE(SetHostString(result.value, "partial"));
    std::string message = "first";
    SetHostValueResultError(result, message);
    message[0] = 'x';
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(Get(result.value.kind), kHostEmpty);
    EXPECT_STREQ(Get(result.error), "first");

    // A second error replaces the first without leaking it.
    SetHostValueResultError(result, "second");
    EXPECT_STREQ(Get(result.error), "second");

    FreeHostValueResult(result);
    EXPECT_TRUE(AllBytesZero(&result, sizeof result));
}

}  // namespace
}  // namespace Ostrel
