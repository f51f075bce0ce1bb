/*
 * Checks the unsigned tokens that the simulated host hands to the plugin. Claims parsed from JSON
 * are packed into token text and read back through JsonWebToken, so writer and reader must agree.
 * ResolveWebTokens is then run on a parsed value to swap declared claims for such tokens.
 */
#include "host/unsigned_web_token.h"

#include <gtest/gtest.h>

#include "binding/codecs/json_reader.h"
#include "common/json_web_token.h"

namespace Ostrel::Host {
namespace {

TEST(UnsignedWebTokenTest, EncodesWithoutPaddingInTheUrlAlphabet) {
    EXPECT_EQ(Base64UrlEncode(""), "");
    EXPECT_EQ(Base64UrlEncode("f"), "Zg");
    EXPECT_EQ(Base64UrlEncode("fo"), "Zm8");
    EXPECT_EQ(Base64UrlEncode("foo"), "Zm9v");
    // The bytes fb ff bf split into the sextets 62, 63, 62, 63, which the standard alphabet writes
    // as "+/+/".
    EXPECT_EQ(Base64UrlEncode("\xfb\xff\xbf"), "-_-_");
}

// The tokens the simulated world serves must read back through the plugin's token code.
TEST(UnsignedWebTokenTest, ReadsBackThroughTheTokenDecoder) {
    BindingResult claims =
        ParseJson(R"({"items":{"TOURNAMENT_LOGO":[{"inventoryType":"x"}]},"sub":"1001"})");
    ASSERT_TRUE(claims.IsOk());
    JsonWebToken token(MakeUnsignedWebToken(claims.value));
    const Platform::JsonObject read = token.GetClaims();
    ASSERT_NE(read.Find("items"), nullptr);
    EXPECT_EQ(read.Find("sub")->AsString(), "1001");
    EXPECT_EQ(token.Signature(), JsonWebToken::kMissingSignature);
    EXPECT_EQ(token.Header().Find("alg")->AsString(), "none");

    // Text that isn't JSON still makes a token; the failure shows on reading, as claims holding an
    // "error" text.
    JsonWebToken unreadable(MakeUnsignedWebTokenFromText("{not json"));
    const Platform::JsonObject error = unreadable.GetClaims();
    ASSERT_NE(error.Find("error"), nullptr);
    EXPECT_TRUE(error.Find("error")->Kind() == Platform::JsonKind::kString);
}

TEST(UnsignedWebTokenTest, ResolvesDeclaredTokensAndLeavesOtherValues) {
    BindingResult declared = ParseJson(R"({"$webTokens":{"A":{"sub":"1"},"B":{"sub":"2"}}})");
    ASSERT_TRUE(declared.IsOk());
    BindingProperty value = declared.value;
    ResolveWebTokens(value);
    // The members under "$webTokens" replace the wrapper itself, so A and B now sit at the top.
    ASSERT_EQ(value.Size(), 2u);
    EXPECT_EQ(JsonWebToken(value.FindMember("B").GetString()).GetClaims().Find("sub")->AsString(),
              "2");
    BindingResult plain = ParseJson(R"({"A":"token","n":[1]})");
    BindingProperty untouched = plain.value;
    ResolveWebTokens(untouched);
    EXPECT_EQ(untouched, plain.value);
}

}  // namespace
}  // namespace Ostrel::Host
