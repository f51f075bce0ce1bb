#include "common/hash.h"

#include <gtest/gtest.h>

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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HashName(c.text), c.hash) << c.text;
    }
    EXPECT_EQ(HashName("", 1234u), 1234u);
    static_assert(HashName("a") == 0xE40C292Cu);
}

TEST(ByteSwapTest, ReversesBytes) {
    EXPECT_EQ(ByteSwap16(0x1234), 0x3412);
    EXPECT_EQ(ByteSwap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(ByteSwap64(0x0102030405060708ull), 0x0807060504030201ull);
}

}  // namespace
}  // namespace Ostrel
