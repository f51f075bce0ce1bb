/*
 * Checks that UUIDs take their bytes from the secure random source with the version and variant
 * bits forced, and that a failing source is reported. Replacement sources give constant bytes or
 * fail, and the last test uses the system's own. The replacement outlives a single call, so the
 * fixture removes it after each test.
 */
#include "platform/system_uuid.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/secure_random.h"

namespace Ostrel::Platform {
namespace {

class SystemUuidTest : public ::testing::Test {
protected:
    void TearDown() override { SetSecureRandomSourceForTesting(nullptr); }
};

// The byte is a template argument because a source is a plain function pointer with no room for a
// value.
template <int kByte>
bool FillWith(void* buffer, size_t size) {
    std::memset(buffer, kByte, size);
    return true;
}

bool Fail(void*, size_t) { return false; }

TEST_F(SystemUuidTest, SetsVersionAndVariantInTheWindowsLayout) {
    struct Case {
        SecureRandomSource source;
        uint8_t fill;
        uint8_t byte7;
        uint8_t byte8;
    };
    // All ones and all zeros together expose each forced bit. Byte 7 keeps its low four bits under
    // version 4 (0xFF to 0x4F, 0x00 to 0x40), and byte 8 keeps its low six under the top bits 10
    // (0xFF to 0xBF, 0x00 to 0x80). The version sits in byte 7, not 6, because Windows stores that
    // 16-bit field low byte first.
    const Case cases[] = {{&FillWith<0xFF>, 0xFF, 0x4F, 0xBF}, {&FillWith<0x00>, 0x00, 0x40, 0x80}};
    for (const Case& c : cases) {
        SetSecureRandomSourceForTesting(c.source);
        uint8_t uuid[16];
        ASSERT_EQ(CreateSystemUuid(uuid), UuidCreateStatus::kSuccess);
        for (int i = 0; i < 16; ++i) {
            const uint8_t expected = i == 7 ? c.byte7 : i == 8 ? c.byte8 : c.fill;
            EXPECT_EQ(uuid[i], expected) << i;
        }
    }
}

TEST_F(SystemUuidTest, ReportsAFailingSource) {
    SetSecureRandomSourceForTesting(&Fail);
    // Setting a source returns the one it replaces, here the same function.
    EXPECT_EQ(SetSecureRandomSourceForTesting(&Fail), &Fail);
    uint8_t uuid[16] = {};
    EXPECT_FALSE(FillSecureRandom(uuid, sizeof uuid));
    EXPECT_EQ(CreateSystemUuid(uuid), UuidCreateStatus::kFailed);
}

TEST_F(SystemUuidTest, SystemSourceGivesDistinctVersion4Uuids) {
    uint8_t first[16];
    uint8_t second[16];
    ASSERT_EQ(CreateSystemUuid(first), UuidCreateStatus::kSuccess);
    ASSERT_EQ(CreateSystemUuid(second), UuidCreateStatus::kSuccess);
    EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
    for (const uint8_t* uuid : {first, second}) {
        EXPECT_EQ(uuid[7] >> 4, 4);
        EXPECT_EQ(uuid[8] >> 6, 2);
    }
}

}  // namespace
}  // namespace Ostrel::Platform
