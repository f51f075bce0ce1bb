#include "api/percent_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace Ostrel {
namespace {

TEST(PercentDecodeTest, DecodesByteByByte) {
    struct Case {
        std::string text;
        std::string decoded;
    };
    const Case cases[] = {
        {"%41", "A"}, {"%4a%4A", "JJ"},         {"x%20y", "x y"}, {"a+b", "a b"},
        {"%2B", "+"},  // an encoded plus stays a plus
        {"%25", "%"}, {"%ff%01x", "\xFF\x01x"}, {"", ""},         {"plain/path", "plain/path"},
    };
    for (const Case& c : cases) {
        PercentEscapeError error;
        EXPECT_EQ(PercentDecode(c.text, error), c.decoded) << '"' << c.text << '"';
        EXPECT_EQ(error.kind, PercentEscapeFault::None) << '"' << c.text << '"';
    }
}

// Mends escapes that were read as other bytes ("%G0" as a zero, "%ZZ" as 0x10) or dropped, and
// "%00", which cut the text short wherever it went on as a C text.
TEST(PercentDecodeTest, StopsAtAMalformedOrZeroEscape) {
    struct Case {
        std::string text;
        PercentEscapeFault kind;
        size_t offset;
        std::string before;
    };
    const Case cases[] = {
        {"%G0", PercentEscapeFault::Malformed, 0, ""},
        {"ab%ZZ", PercentEscapeFault::Malformed, 2, "ab"},
        {"%G5", PercentEscapeFault::Malformed, 0, ""},
        {"%4z", PercentEscapeFault::Malformed, 0, ""},
        {"%z4", PercentEscapeFault::Malformed, 0, ""},
        {"%+41", PercentEscapeFault::Malformed, 0, ""},
        {"%%41", PercentEscapeFault::Malformed, 0, ""},
        {"x%4", PercentEscapeFault::Malformed, 1, "x"},  // too short
        {"ab%", PercentEscapeFault::Malformed, 2, "ab"},
        {"%41%", PercentEscapeFault::Malformed, 3, "A"},
        {"WARD_SKIN_7%00evil", PercentEscapeFault::ZeroByte, 11, "WARD_SKIN_7"},
        {"%00", PercentEscapeFault::ZeroByte, 0, ""},
        {"a+%00", PercentEscapeFault::ZeroByte, 2, "a "},
    };
    for (const Case& c : cases) {
        PercentEscapeError error;
        EXPECT_EQ(PercentDecode(c.text, error), c.before) << '"' << c.text << '"';
        EXPECT_EQ(error.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(error.offset, c.offset) << '"' << c.text << '"';
    }
}

TEST(PercentDecodeTest, MessagesNameTheOffsetInTheUrlAndThePlace) {
    EXPECT_EQ(
        PercentEscapeMessage({PercentEscapeFault::Malformed, 3}, 26, "the path parameter 'id'"),
        "Malformed percent escape at offset 29 of the URL, in the path parameter 'id': a "
        "\"%\" must be followed by two hexadecimal digits.");
    EXPECT_EQ(PercentEscapeMessage({PercentEscapeFault::ZeroByte, 0}, 7, "the query argument 'x'"),
              "Escaped zero byte (%00) at offset 7 of the URL, in the query argument 'x': a text "
              "cannot hold one.");
}

}  // namespace
}  // namespace Ostrel
