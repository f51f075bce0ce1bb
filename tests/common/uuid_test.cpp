/*
 * Checks how a Uuid is printed and that CreateUuid makes distinct version 4 values from the
 * platform's random source, treating a failure of that source as fatal.
 */
#include "common/uuid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/secure_random.h"

namespace Ostrel {
namespace {

// The bytes are printed from first to last with no field swapped, which is why the registry form
// in the table comes out with its first three groups reversed.
TEST(UuidToStringTest, PrintsTheBytesInMemoryOrder) {
    struct Case {
        Uuid uuid;
        const char* text;
    };
    const Case cases[] = {
        {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
         "00010203-0405-0607-0809-0a0b0c0d0e0f"},
        // The registry form {33221100-5544-7766-8899-AABBCCDDEEFF} as UuidCreate lays it out.
        {{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE,
           0xFF}},
         "00112233-4455-6677-8899-aabbccddeeff"},
        {{{}}, "00000000-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UuidToString(c.uuid), c.text);
    }
}

TEST(CreateUuidTest, MakesDistinctVersion4Uuids) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const Uuid uuid = CreateUuid();
        const std::string text = UuidToString(uuid);
        ASSERT_EQ(text.size(), 36u);
        // Byte 7, the high byte of the little-endian third field, is printed after byte 6.
        EXPECT_EQ(text[16], '4') << text;
        // Character 19 is the first digit of byte 8. Its top two bits are fixed to binary 10,
        // which leaves 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 8u);
}

bool FailingSource(void*, size_t) { return false; }

// EXPECT_DEATH runs the block in a child process, so the parent's random source stays in place and
// can be used afterwards.
TEST(CreateUuidDeathTest, AFailingRandomSourceIsFatal) {
    EXPECT_DEATH(
        {
            Platform::SetSecureRandomSourceForTesting(&FailingSource);
            (void)CreateUuid();
        },
        ::testing::HasSubstr("):  ERROR| Assertion failed!\n\nExpression: KSQ-8B4DC795\n"));
    // Only the child's source was replaced.
    EXPECT_NE(UuidToString(CreateUuid()), UuidToString(CreateUuid()));
}

}  // namespace
}  // namespace Ostrel
