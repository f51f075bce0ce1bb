/*
 * Checks the string helpers for splitting, tokenizing, joining, replacing, lowering and digit
 * tests, mostly through tables of inputs and expected results. The tables concentrate on the
 * edges: empty text, empty separators or patterns, ranges beyond the end, and characters just
 * outside the accepted ones.
 */
#include "common/strings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Ostrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Splitting yields one piece more than there are separators found, so "a&&b" gives three pieces
// and an empty text gives one empty piece. An empty separator matches nowhere and leaves the text
// whole.
TEST(SplitStringTest, KeepsEveryEmptyPiece) {
    struct Case {
        std::string text;
        std::string separator;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a&b", "&", {"a", "b"}},
        {"a&b&", "&", {"a", "b", ""}},
        {"a&&b", "&", {"a", "", "b"}},
        {"&a", "&", {"", "a"}},
        {"", ",", {""}},
        {"abc", ".", {"abc"}},
        {"x::y:z", "::", {"x", "y:z"}},  // the whole separator, not any of its characters
        {"a:::b", "::", {"a", ":b"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(SplitString(c.text, c.separator), ElementsAreArray(c.pieces))
            << '"' << c.text << "\" on \"" << c.separator << '"';
    }
}

// The third argument is a set of single characters, unlike the separator of SplitString. In "a, b"
// the comma and the space both separate, and the empty run between them is dropped.
TEST(TokenizeTest, DropsEmptyRunsAndAppends) {
    std::vector<std::string> out{"kept"};
    Tokenize("/kiv-loot//v1/player-loot/", out, "/");
    EXPECT_THAT(out, ElementsAre("kept", "kiv-loot", "v1", "player-loot"));

    out.clear();
    Tokenize("a, b;;c", out, ",; ");
    EXPECT_THAT(out, ElementsAre("a", "b", "c"));

    out.clear();
    Tokenize("///", out, "/");
    Tokenize("", out, "/");
    EXPECT_TRUE(out.empty());
}

// The range is a first index and a count, cut to the items there are. With first 1 and count
// 0xFFFFFFFF, a 32-bit sum would wrap to 0, yet "b, c" is expected.
TEST(JoinStringsTest, JoinsTheRequestedRange) {
    const std::vector<std::string> items{"a", "b", "c"};
    struct Case {
        uint32_t first;
        uint32_t count;
        std::string joined;
    };
    const Case cases[] = {
        {0, 2, "a, b"},       {0, 3, "a, b, c"}, {1, 10, "b, c"}, {2, 1, "c"},
        {3, 1, ""},           {7, 1, ""},        {0, 0, ""},      {1, 0xFFFFFFFFu, "b, c"},
        {0xFFFFFFFFu, 2, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinStrings(items, ", ", c.first, c.count), c.joined)
            << c.first << " " << c.count;
    }
    EXPECT_EQ(JoinStrings({}, ",", 0, 1), "");
    // Empty items still count as items, so the separator between them stays.
    EXPECT_EQ(JoinStrings({"", ""}, "-", 0, 2), "-");
}

// Matches are taken from the left: in "aaa" the pattern "aa" takes the first two characters and
// leaves the last, giving "ba". An empty pattern changes nothing.
TEST(ReplaceAllTest, ReplacesWithoutRescanning) {
    struct Case {
        std::string text;
        std::string pattern;
        std::string replacement;
        std::string result;
    };
    const Case cases[] = {
        {"one\ntwo\n", "\n", "\r\n", "one\r\ntwo\r\n"},
        {"no pattern here", "\n", "\r\n", "no pattern here"},
        {"aaa", "a", "aa", "aaaaaa"},  // replaced text is not scanned again
        {"aaaa", "aa", "b", "bb"},     // matches do not overlap
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
        {"abab", "ab", "ab", "abab"},
        {"xabx", "ab", "", "xx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.result) << c.text;
    }
}

TEST(ToLowerTest, LowersOnlyAsciiLetters) {
    // The characters @, [, ` and { sit right beside the letter ranges in ASCII. The two bytes
    // above 0x7F are capital letters in Latin-1 and must stay as they are.
    const std::string text = "AbZ-@[`{09\xC4\xD6";
    const std::string lowered = "abz-@[`{09\xC4\xD6";
    EXPECT_EQ(ToLowerCopy(text), lowered);
    std::string inPlace = text;
    ToLower(inPlace);
    EXPECT_EQ(inPlace, lowered);
}

TEST(IsAllDigitsTest, AcceptsOnlyDecimalDigits) {
    struct Case {
        std::string text;
        bool digits;
    };
    // The characters / and : are the neighbours of 0 and 9 in ASCII. An empty text passes, as it
    // holds no character that is not a digit. The text with a zero byte shows that the check does
    // not stop there.
    const Case cases[] = {
        {"0123456789", true}, {"", true},    {"12a", false}, {"-1", false},
        {"+1", false},        {" 1", false}, {"1 ", false},  {"0x1", false},
        {"/", false},         {":", false},  {"1.5", false}, {std::string{'1', '\0', '2'}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAllDigits(c.text), c.digits) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace Ostrel
