/*
 * Checks how a token string is split at its dots and how each segment is decoded without regard to
 * the others. Plain header, claims and signature bytes are encoded here, joined into whole and
 * damaged tokens, and the decoded objects are compared with what the JSON parser makes of the
 * plain text. Decoding is deferred until GetClaims() asks for it, and later calls hand out copies
 * of the stored result.
 */
#include "common/json_web_token.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/base64.h"

namespace Ostrel {
namespace {

using Platform::JsonKind;
using Platform::JsonObject;
using Platform::ParseJsonObject;

// Turns standard base64 into the URL-safe form without padding: '+' becomes '-', '/' becomes '_',
// and the text is cut at the first '='. The single byte "x" encodes as "eA==" and leaves here as
// "eA".
std::string UrlEncode(const std::string& bytes) {
    std::string text =
        Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    for (char& c : text) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    // Text without padding makes find() return npos, and substr() then keeps all of it.
    return text.substr(0, text.find('='));
}

const std::string kHeader = R"({"alg":"RS256","typ":"JWT"})";
const std::string kClaims =
    R"({"items":{"TOURNAMENT_LOGO":[{"inventoryType":"TOURNAMENT_LOGO"}]}})";
// The explicit length keeps the zero byte and what follows it; a string built from the literal
// alone would end after two bytes.
const std::string kSignature("\x01\xFF\x00\x80", 4);

// What a decoded segment object should be: the parsed JSON, or only an "error" member.
enum class Expect { kParsed, kNullError, kMessageError };

// The json argument matters only for kParsed. A failed ASSERT leaves just this function, so the
// null check protects the dereferences after it while the caller still goes on to its next check.
void ExpectSegment(const JsonObject& object, Expect expect, const std::string& json,
                   const std::string& token) {
    SCOPED_TRACE(token);
    switch (expect) {
        case Expect::kParsed:
            EXPECT_EQ(object, ParseJsonObject(json));
            break;
        case Expect::kNullError:
            ASSERT_EQ(object.Size(), 1u);
            ASSERT_NE(object.Find("error"), nullptr);
            EXPECT_TRUE(object.Find("error")->IsNull());
            break;
        case Expect::kMessageError:
            ASSERT_EQ(object.Size(), 1u);
            ASSERT_NE(object.Find("error"), nullptr);
            ASSERT_EQ(object.Find("error")->Kind(), JsonKind::kString);
            EXPECT_FALSE(object.Find("error")->AsString().empty());
            break;
    }
}

TEST(JsonWebTokenTest, DecodesEachSegmentOnItsOwn) {
    const std::string header = UrlEncode(kHeader);
    const std::string claims = UrlEncode(kClaims);
    const std::string signature = UrlEncode(kSignature);
    const std::string marker = JsonWebToken::kMissingSignature;
    struct Case {
        std::string token;
        Expect header;
        Expect claims;
        std::string signature;
    };
    // An empty segment counts as a missing one: header alone and header plus "." both give the
    // null error. A segment that is present but does not decode to one JSON object gives a message
    // instead, and a fourth segment is ignored.
    const Case cases[] = {
        {header + "." + claims + "." + signature, Expect::kParsed, Expect::kParsed, kSignature},
        {header, Expect::kParsed, Expect::kNullError, marker},
        {header + ".", Expect::kParsed, Expect::kNullError, marker},
        {header + "." + claims, Expect::kParsed, Expect::kParsed, marker},
        {header + "." + claims + ".", Expect::kParsed, Expect::kParsed, marker},
        {header + "." + claims + "." + signature + "." + UrlEncode("x"), Expect::kParsed,
         Expect::kParsed, kSignature},
        {"." + claims + "." + signature, Expect::kNullError, Expect::kParsed, kSignature},
        {"", Expect::kNullError, Expect::kNullError, marker},
        {"..", Expect::kNullError, Expect::kNullError, marker},
        {header + ".!!!." + signature, Expect::kParsed, Expect::kMessageError, kSignature},
        {header + "." + UrlEncode("[1]"), Expect::kParsed, Expect::kMessageError, marker},
        {header + "." + UrlEncode(kClaims + "{}"), Expect::kParsed, Expect::kMessageError, marker},
        {UrlEncode("{\"a\":"), Expect::kMessageError, Expect::kNullError, marker},
    };
    for (const Case& c : cases) {
        JsonWebToken token(c.token);
        // Runs before the header and signature are read, because this is the call that makes the
        // token decode.
        const JsonObject claimsObject = token.GetClaims();
        ExpectSegment(token.Header(), c.header, kHeader, c.token);
        ExpectSegment(claimsObject, c.claims, kClaims, c.token);
        EXPECT_EQ(token.Signature(), c.signature) << c.token;
        EXPECT_EQ(token.Token(), c.token);
    }
}

TEST(JsonWebTokenTest, KeepsTheDecodedTextsAndTheParserMessage) {
    JsonWebToken token(UrlEncode(kHeader) + "." + UrlEncode("[1]"));
    const JsonObject claims = token.GetClaims();
    EXPECT_EQ(token.HeaderText(), kHeader);
    // The decoded text is kept although "[1]" is valid JSON of the wrong kind and the claims
    // object holds only the error.
    EXPECT_EQ(token.ClaimsText(), "[1]");
    EXPECT_THAT(token.Segments(), ::testing::SizeIs(2));
    EXPECT_THAT(claims.Find("error")->AsString(),
                ::testing::HasSubstr("The root element is not an object."));
}

TEST(JsonWebTokenTest, DecodesOnceAndHandsOutCopies) {
    JsonWebToken token(UrlEncode(kHeader) + "." + UrlEncode(kClaims) + "." + UrlEncode(kSignature));
    EXPECT_FALSE(token.IsDecoded());
    EXPECT_TRUE(token.Claims().Empty());  // deferred until asked

    JsonObject first = token.GetClaims();
    EXPECT_TRUE(token.IsDecoded());
    // One member is overwritten and one added, so an object shared with the token would show
    // either change in the second call.
    first.Insert("items", nullptr);
    first.Insert("added", true);

    const JsonObject second = token.GetClaims();
    EXPECT_EQ(second, ParseJsonObject(kClaims));
    EXPECT_EQ(token.Claims(), second);
    token.Decode();
    EXPECT_EQ(token.GetClaims(), second);
}

}  // namespace
}  // namespace Ostrel
