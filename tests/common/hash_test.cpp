#include "common/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Ostrel {
namespace {

TEST(HashNameTest, MatchesFnv1aReferenceValues) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", kFnvOffsetBasis},
        {"a", 0xE40C292Cu},
        {"foobar", 0xBF9CF968u},
        {"\xff", 0x7A0B824Eu},  // bytes are taken unsigned
        // Around the length where a long text is measured before it is hashed.
        {"chongo was here!", 0x448524FDu},
        {"chongo was here!\n", 0xD49930D5u},
        {"http://www.example.com/loot/inventory/item?id=42", 0xB870452Eu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HashName(c.text), c.hash) << c.text;
    }
    EXPECT_EQ(HashName("", 1234u), 1234u);
    static_assert(HashName("a") == 0xE40C292Cu);
}

// The one-pass hash with length and the hash of a known length agree with the plain hash for
// every length, whatever part of an unrolled round or of the scanned start a text ends in.
TEST(HashNameTest, HashAndLengthAgreeForEveryLength) {
    const std::string text = "http://www.example.com/loot/inventory/item?id=42";
    for (size_t length = 0; length <= text.size(); ++length) {
        const std::string prefix = text.substr(0, length);
        const uint32_t hash = HashName(prefix.c_str());
        const HashedText hashed = HashNameAndLength(prefix.c_str());
        EXPECT_EQ(hashed.length, length);
        EXPECT_EQ(hashed.hash, hash) << length;
        EXPECT_EQ(HashBytes(text.data(), length), hash) << length;
        EXPECT_EQ(HashBytes(text.data(), length, 1234u), HashName(prefix.c_str(), 1234u));
        const HashedText bounded = HashBoundedName(text.data(), length);
        EXPECT_EQ(bounded.length, length);
        EXPECT_EQ(bounded.hash, hash) << length;
    }
    // By length, a zero byte is hashed like any other.
    EXPECT_NE(HashBytes("a\0", 2), HashName("a"));
    static_assert(HashNameAndLength("chongo was here!\n").length == 17);
}

// A bounded text ends at its first zero byte or at the bound, whichever comes first, wherever
// the zero lies: among the bytes scanned one by one or in the part searched for it.
TEST(HashNameTest, ABoundedTextEndsAtItsFirstZeroOrAtTheBound) {
    for (size_t zero : {0u, 1u, 15u, 16u, 17u, 30u}) {
        std::string text(32, 'x');
        text[zero] = '\0';
        for (size_t bound : {0u, 1u, 15u, 16u, 17u, 29u, 31u, 32u}) {
            const size_t length = std::min(zero, bound);
            const HashedText hashed = HashBoundedName(text.data(), bound);
            EXPECT_EQ(hashed.length, length) << zero << " " << bound;
            EXPECT_EQ(hashed.hash, HashBytes(text.data(), length)) << zero << " " << bound;
        }
    }
}

TEST(ByteSwapTest, ReversesBytes) {
    EXPECT_EQ(ByteSwap16(0x1234), 0x3412);
    EXPECT_EQ(ByteSwap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(ByteSwap64(0x0102030405060708ull), 0x0807060504030201ull);
}

}  // namespace
}  // namespace Ostrel
