/*
 * Checks that method codes 1 to 7 have names, and that converting a number to HttpMethod keeps 1
 * to 8 and turns the others tried into None.
 */
#include "api/http_method.h"

#include <gtest/gtest.h>

#include <string>

namespace Ostrel {
namespace {

TEST(HttpMethodTest, NamesOnlyTheSevenStandardMethods) {
    const char* const expected[] = {"",     "DELETE", "GET", "HEAD", "OPTIONS", "PATCH",
                                    "POST", "PUT",    "",    "",     ""};
    for (uint32_t code = 0; code < sizeof(expected) / sizeof(expected[0]); ++code) {
        EXPECT_STREQ(HttpMethodName(code), expected[code]) << code;
    }
    EXPECT_STREQ(HttpMethodName(0xFFFFFFFFu), "");
    EXPECT_STREQ(HttpMethodName(HttpMethod::Post), "POST");
}

TEST(HttpMethodTest, KeepsKnownCodesAndMapsTheRestToNone) {
    for (uint32_t code = 1; code <= 8; ++code) {
        EXPECT_EQ(ToHttpMethod(code), static_cast<HttpMethod>(code)) << code;
    }
    // 0x80000002 has the low bits of code 2 and must not be cut down to Get.
    for (uint32_t code : {0u, 9u, 100u, 0x80000002u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ToHttpMethod(code), HttpMethod::None) << code;
    }
}

}  // namespace
}  // namespace Ostrel
