#include "binding/codecs/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "binding/codecs/internal/json_escape_scan.h"
#include "binding/codecs/internal/json_text_cache.h"
#include "binding/codecs/internal/json_white_space_scan.h"
#include "binding/codecs/json_writer.h"
#include "common/memory.h"
#include "common/nesting_limit.h"
#include "tests/binding/refusing_heap.h"
#include "tests/common/coordinate_texts.h"

namespace Ostrel {
namespace {

TEST(JsonReaderTest, EmptyOrWhiteTextIsTheEmptyValue) {
    for (const char* text : {"", " \t\r\n ", "\n"}) {
        BindingResult result = ParseJson(text);
        EXPECT_TRUE(result.IsOk()) << text;
        EXPECT_TRUE(result.value.IsEmpty()) << text;
    }
    BindingResult fromNull = ParseJson(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.IsOk());
    EXPECT_TRUE(fromNull.value.IsEmpty());
}

TEST(JsonReaderTest, ScalarsAndTheirKinds) {
    BindingResult result = ParseJson(R"([1, -1, 1.5, true, null, "text", false])");
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    const BindingProperty& array = result.value;
    ASSERT_TRUE(array.IsCollection());
    ASSERT_EQ(array.Size(), 7u);
    EXPECT_EQ(array.GetElement(0).GetType(), BindingPropertyType::Unsigned);
    EXPECT_EQ(array.GetElement(0).GetUnsigned(), 1u);
    EXPECT_EQ(array.GetElement(1).GetType(), BindingPropertyType::Signed);
    EXPECT_EQ(array.GetElement(1).GetSigned(), -1);
    EXPECT_EQ(array.GetElement(2).GetType(), BindingPropertyType::Float);
    EXPECT_EQ(array.GetElement(2).GetDouble(), 1.5);
    EXPECT_EQ(array.GetElement(3).GetType(), BindingPropertyType::Bool);
    EXPECT_EQ(array.GetElement(3).GetBool(), 1);
    // A null element is an element holding the empty value.
    EXPECT_TRUE(array.GetElement(4).IsEmpty());
    EXPECT_EQ(array.GetElement(5).GetString(), "text");
    EXPECT_EQ(array.GetElement(6).GetType(), BindingPropertyType::Bool);
    EXPECT_EQ(array.GetElement(6).GetBool(1), 0);
}

TEST(JsonReaderTest, NumberKindsAtTheEdgesOfTheIntegerRanges) {
    struct Case {
        const char* text;
        BindingPropertyType kind;
        uint64_t unsignedValue;
        int64_t signedValue;
        double floatValue;
    };
    const Case cases[] = {
        {"0", BindingPropertyType::Unsigned, 0, 0, 0},
        {"18446744073709551615", BindingPropertyType::Unsigned, UINT64_MAX, 0, 0},
        {"4294967296", BindingPropertyType::Unsigned, 4294967296u, 0, 0},
        {"-0", BindingPropertyType::Signed, 0, 0, 0},
        {"-2147483649", BindingPropertyType::Signed, 0, -2147483649ll, 0},
        {"-9223372036854775808", BindingPropertyType::Signed, 0, INT64_MIN, 0},
        {"-9223372036854775809", BindingPropertyType::Float, 0, 0, -9223372036854775809.0},
        {"18446744073709551616", BindingPropertyType::Float, 0, 0, 18446744073709551616.0},
        {"1.0", BindingPropertyType::Float, 0, 0, 1.0},
        {"1e2", BindingPropertyType::Float, 0, 0, 100.0},
        {"-2.5E-3", BindingPropertyType::Float, 0, 0, -0.0025},
    };
    for (const Case& c : cases) {
        BindingResult result = ParseJson(c.text);
        ASSERT_TRUE(result.IsOk()) << c.text << ": " << result.GetErrorMessage();
        EXPECT_EQ(result.value.GetType(), c.kind) << c.text;
        EXPECT_EQ(result.value.GetUnsigned(), c.unsignedValue) << c.text;
        EXPECT_EQ(result.value.GetSigned(), c.signedValue) << c.text;
        EXPECT_EQ(result.value.GetDouble(), c.floatValue) << c.text;
    }
}

TEST(JsonReaderTest, StringsAreUnescapedAndCutAtAnEscapedZero) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {R"("a\"b\\c\/d\n\t")", "a\"b\\c/d\n\t"},  {R"("\u00e9")", "\xC3\xA9"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"}, {R"("ab\u0000cd")", "ab"},
        {"\"raw \xC3\xA9\"", "raw \xC3\xA9"},
    };
    for (const Case& c : cases) {
        BindingResult result = ParseJson(c.text);
        ASSERT_TRUE(result.IsOk()) << c.text << ": " << result.GetErrorMessage();
        EXPECT_EQ(result.value.GetString(), c.expected) << c.text;
    }
    // A key is cut the same way.
    BindingResult keyed = ParseJson(R"({"k\u0000ey": 1})");
    ASSERT_TRUE(keyed.IsOk());
    EXPECT_TRUE(keyed.value.HasMember("k"));
}

// A reader of what a caller sent refuses texts that the cut above would turn into others.
TEST(JsonReaderTest, AGuardRefusesStringsAndKeysHoldingAZero) {
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {R"("ab\u0000cd")", "Error: A string or key holds an escaped zero character at offset 12."},
        {R"(["ok", "\u0000"])",
         "Error: A string or key holds an escaped zero character at offset 15."},
        {R"({"k\u0000ey": 1})",
         "Error: A string or key holds an escaped zero character at offset 12."},
    };
    for (const auto& c : refused) {
        ZeroByteGuard guard;
        BindingResult result = ParseJson(c.text, &guard);
        EXPECT_FALSE(result.IsOk()) << c.text;
        EXPECT_EQ(result.GetErrorMessage(), c.message) << c.text;
        EXPECT_TRUE(guard.tripped) << c.text;
    }
    // Other texts pass, and other failures leave the guard alone.
    for (const char* text : {R"({"a": "b\u0001"})", R"(["a", )"}) {
        ZeroByteGuard guard;
        (void)ParseJson(text, &guard);
        EXPECT_FALSE(guard.tripped) << text;
    }
}

// A text as the reader's copy holds it: zero-terminated, and words readable past the zero.
std::string Padded(const std::string& text) { return text + std::string(9, '\0'); }

// The white space scan stops at the first byte that is none, in either byte order (the
// big-endian form is run through its parameter) and with words of either width: runs of every
// length, of blanks with a line break, tab or carriage return among them, before a token, a
// control character that is no white space, a byte above 0x7F or the text's end.
TEST(JsonReaderTest, WhiteSpaceScanStopsAtTheFirstOtherByte) {
    for (char stop : {'"', '1', '!', '\x01', '\x0b', '\x0c', '\x1f', '\x80', '\0'}) {
        for (char other : {' ', '\n', '\r', '\t'}) {
            for (size_t length = 0; length <= 20; ++length) {
                std::string run(length, ' ');
                if (length != 0) {
                    run[length * 7 % length] = other;
                }
                const std::string text = Padded(run + stop + "\n 1");
                const char* p = text.c_str();
                const auto at = [p](const char* found) { return found - p; };
                const auto expected = static_cast<std::ptrdiff_t>(length);
                SCOPED_TRACE(testing::Message()
                             << "length " << length << " stop " << static_cast<int>(stop)
                             << " other " << static_cast<int>(other));
                EXPECT_EQ(at(Internal::SkipJsonWhiteSpaceInPaddedText<uint64_t>(p)), expected);
                EXPECT_EQ(at(Internal::SkipJsonWhiteSpaceInPaddedText<uint32_t>(p)), expected);
                EXPECT_EQ(at(Internal::SkipJsonWhiteSpaceWords<uint64_t, std::endian::little>(p)),
                          expected);
                EXPECT_EQ(at(Internal::SkipJsonWhiteSpaceWords<uint32_t, std::endian::little>(p)),
                          expected);
                EXPECT_EQ(at(Internal::SkipJsonWhiteSpaceWords<uint64_t, std::endian::big>(p)),
                          expected);
            }
        }
    }
}

// The string scan of a zero-terminated text stops at the first byte to unescape, the zero among
// them; behind a mark, bytes like 0x21 or 0x5D may be flagged falsely by a borrow and must not
// be reported.
TEST(JsonReaderTest, StringScanStopsAtTheFirstMarkOrTheEnd) {
    const std::string plain =
        "abc!]#\x80\xFF"
        "defghijklmnopq";
    for (char mark : {'"', '\\', '\n', '\x1f', '\0'}) {
        for (size_t at = 0; at <= plain.size(); ++at) {
            std::string text = plain;
            text.insert(at, 1, mark);
            text.insert(at + 1, 1, '"');
            const std::string padded = Padded(text);
            const char* p = padded.c_str();
            const auto expected = static_cast<std::ptrdiff_t>(at);
            SCOPED_TRACE(testing::Message() << "mark " << static_cast<int>(mark) << " at " << at);
            EXPECT_EQ(Internal::FindJsonEscapeInPaddedText<uint64_t>(p) - p, expected);
            EXPECT_EQ(Internal::FindJsonEscapeInPaddedText<uint32_t>(p) - p, expected);
            EXPECT_EQ((Internal::FindJsonEscapeInPaddedText<uint64_t, std::endian::big>(p) - p),
                      expected);
        }
    }
}

// In place, the text after a string's first escape moves back over what the escapes saved:
// escapes at every place of a word, one or two of them, runs of every length after them.
TEST(JsonReaderTest, StringsAfterAnEscapeMoveBackWhole) {
    struct Escape {
        const char* text;
        const char* value;
    };
    const Escape escapes[] = {{"\\n", "\n"},           {"\\\"", "\""},
                              {"\\u00e9", "\xC3\xA9"}, {"\\/", "/"},
                              {"\\\\", "\\"},          {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"}};
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (const Escape& escape : escapes) {
        for (size_t before = 0; before <= 17; ++before) {
            for (size_t after :
                 {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{23}}) {
                const std::string head = letters.substr(0, before);
                const std::string tail = letters.substr(26 - after);
                const std::string json =
                    "[\"" + head + escape.text + tail + escape.text + "\", \"" + tail + "\"]";
                BindingResult result = ParseJson(json);
                ASSERT_TRUE(result.IsOk()) << json << ": " << result.GetErrorMessage();
                EXPECT_EQ(result.value.GetElement(0).GetString(),
                          head + escape.value + tail + escape.value)
                    << json;
                EXPECT_EQ(result.value.GetElement(1).GetString(), tail) << json;
            }
        }
    }
}

// Runs of white space of every length between tokens, and the offsets of errors behind them.
TEST(JsonReaderTest, WhiteSpaceOfAnyLengthSeparatesTokens) {
    for (size_t length = 0; length <= 40; ++length) {
        std::string gap;
        for (size_t i = 0; i < length; ++i) {
            gap += i % 11 == 3 ? '\n' : (i % 13 == 5 ? '\t' : (i % 17 == 7 ? '\r' : ' '));
        }
        const std::string json = gap + "{" + gap + "\"a\"" + gap + ":" + gap + "[" + gap + "1" +
                                 gap + "," + gap + "true" + gap + "]" + gap + "}" + gap;
        BindingResult result = ParseJson(json);
        ASSERT_TRUE(result.IsOk()) << length << ": " << result.GetErrorMessage();
        EXPECT_EQ(result.value.FindMember("a").GetElement(1).GetBool(), 1) << length;

        const std::string offset = std::to_string(3 + length);
        EXPECT_EQ(ParseJson("[1," + gap + "]").GetErrorMessage(),
                  "Error: Invalid value. at offset " + offset + ".")
            << length;
        // A control character is no white space, and ends the run.
        EXPECT_EQ(ParseJson("[1," + gap + "\x0b]").GetErrorMessage(),
                  "Error: Invalid value. at offset " + offset + ".")
            << length;
    }
}

TEST(JsonReaderTest, ObjectsNestAndRepeatedKeysMergeContainers) {
    BindingResult result = ParseJson(R"({
        "scalar": 1, "scalar": "two",
        "list": [1], "list": [2, 3],
        "object": {"x": 1, "y": {"deep": true}}, "object": {"z": 2, "y": {"more": null}},
        "changed": [1], "changed": {"now": 1},
        "nested": [[], {}, [[1]]]
    })");
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    const BindingProperty& root = result.value;
    ASSERT_TRUE(root.IsStructure());
    EXPECT_EQ(root.Size(), 5u);

    EXPECT_EQ(root.FindMember("scalar").GetString(), "two");

    const BindingProperty& list = root.FindMember("list");
    ASSERT_EQ(list.Size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetElement(i).GetUnsigned(), i + 1);
    }

    const BindingProperty& object = root.FindMember("object");
    EXPECT_EQ(object.Size(), 3u);
    EXPECT_EQ(object.FindMember("x").GetUnsigned(), 1u);
    EXPECT_EQ(object.FindMember("z").GetUnsigned(), 2u);
    EXPECT_EQ(object.FindMember("y").FindMember("deep").GetBool(), 1);
    // A null member is a member holding the empty value.
    EXPECT_TRUE(object.FindMember("y").HasMember("more"));
    EXPECT_TRUE(object.FindMember("y").FindMember("more").IsEmpty());

    const BindingProperty& changed = root.FindMember("changed");
    ASSERT_TRUE(changed.IsStructure());
    EXPECT_EQ(changed.FindMember("now").GetUnsigned(), 1u);

    const BindingProperty& nested = root.FindMember("nested");
    ASSERT_EQ(nested.Size(), 3u);
    EXPECT_TRUE(nested.GetElement(0).IsCollection());
    EXPECT_EQ(nested.GetElement(0).Size(), 0u);
    EXPECT_TRUE(nested.GetElement(1).IsStructure());
    EXPECT_EQ(nested.GetElement(2).GetElement(0).GetElement(0).GetUnsigned(), 1u);
}

// Documents long enough for the reader's text cache read as short ones do: the same text with
// white space enough added is the same tree, equal texts share one record, and texts cut at an
// escaped zero or dropped by a repeated key do not disturb the texts met later.
TEST(JsonReaderTest, LongDocumentsReadAsShortOnes) {
    const char* texts[] = {
        R"({"scalar": "gone", "scalar": 1, "list": ["gone", "kept"], "list": ["gone"],
            "object": {"gone": "gone", "x": 1}, "object": {"gone": 2}, "late": ["gone", "gone"]})",
        R"([{"k\u0000ey": "v\u0000alue", "k": "v"}, {"k": "v\u0000x", "key": "value"},
            {"k\u0000y": 1, "v": "v"}])",
        R"([{"name": "same", "id": 1}, {"id": 2, "name": "same"}, {"name": "other", "id": 3},
            {"name": "a longer text than any short-string buffer holds", "id": 4},
            {"id": 5, "name": "a longer text than any short-string buffer holds"}, {"": ""}])",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        BindingResult shortForm = ParseJson(text);
        ASSERT_TRUE(shortForm.IsOk()) << shortForm.GetErrorMessage();
        const std::string padded =
            text + std::string(2 * Internal::JsonTextCache::kMinDocument, ' ');
        ASSERT_GT(Internal::JsonTextCache::EntriesFor(padded.size()), 0u);
        BindingResult longForm = ParseJson(padded);
        ASSERT_TRUE(longForm.IsOk()) << longForm.GetErrorMessage();
        EXPECT_TRUE(longForm.value == shortForm.value);
        EXPECT_EQ(ToJson(longForm.value, nullptr, nullptr),
                  ToJson(shortForm.value, nullptr, nullptr));
        // Every record of the tree is held by the tree alone.
        BindingProperty copy(longForm.value);
        EXPECT_EQ(longForm.value.Allocator()->StringCount(), copy.Allocator()->StringCount());
    }
    const std::string names =
        texts[2] + std::string(2 * Internal::JsonTextCache::kMinDocument, ' ');
    BindingResult result = ParseJson(names);
    ASSERT_TRUE(result.IsOk());
    const BindingProperty& list = result.value;
    EXPECT_EQ(list.GetElement(0).FindMember("name").GetStringRecord(),
              list.GetElement(1).FindMember("name").GetStringRecord());
    EXPECT_EQ(list.GetElement(3).FindMember("name").GetStringRecord(),
              list.GetElement(4).FindMember("name").GetStringRecord());
    EXPECT_EQ(list.GetElement(0).MemberBegin()->first, list.GetElement(2).MemberBegin()->first);
    EXPECT_EQ(list.GetElement(0).FindMember("name").GetStringRecord()->refCount, 2u);
    // A guard refuses a zero in a long document as in a short one.
    ZeroByteGuard guard;
    const std::string zeros =
        texts[1] + std::string(2 * Internal::JsonTextCache::kMinDocument, ' ');
    EXPECT_FALSE(ParseJson(zeros, &guard).IsOk());
    EXPECT_TRUE(guard.tripped);
}

TEST(JsonReaderTest, ErrorsCarryTheReadersTextAndOffset) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"{} x", "Error: The document root must not be followed by other values. at offset 3."},
        {"[1] [2]", "Error: The document root must not be followed by other values. at offset 4."},
        {"[1,]", "Error: Invalid value. at offset 3."},
        {"NaN", "Error: Invalid value. at offset 0."},
        {"[1 2]", "Error: Missing a comma or ']' after an array element. at offset 3."},
        {"{1: 2}", "Error: Missing a name for object member. at offset 1."},
        {R"({"a" 1})", "Error: Missing a colon after a name of object member. at offset 5."},
        {R"({"a": 1 "b": 2})",
         "Error: Missing a comma or '}' after an object member. at offset 8."},
        {R"("\u12G4")", "Error: Incorrect hex digit after \\u escape in string. at offset 1."},
        {R"("\ud83d")", "Error: The surrogate pair in string is invalid. at offset 1."},
        // Escape errors point at the backslash.
        {R"("\x")", "Error: Invalid escape character in string. at offset 1."},
        {R"("open)", "Error: Missing a closing quotation mark in string. at offset 5."},
        // A raw control character is an encoding error, not an escape error.
        {"\"a\x01\"", "Error: Invalid encoding in string. at offset 2."},
        {"[\"\x1f\"]", "Error: Invalid encoding in string. at offset 2."},
        {"1e400", "Error: Number too big to be stored in double. at offset 0."},
        {"1.", "Error: Miss fraction part in number. at offset 2."},
        {"1e", "Error: Miss exponent in number. at offset 2."},
        {"[1] // comment",
         "Error: The document root must not be followed by other values. at offset 4."},
        // Leading white space counts in the offset.
        {"  \n\t[1,]", "Error: Invalid value. at offset 7."},
    };
    for (const Case& c : cases) {
        BindingResult result = ParseJson(c.text);
        EXPECT_FALSE(result.IsOk()) << c.text;
        EXPECT_EQ(result.GetErrorMessage(), c.message) << c.text;
        // The partial tree is dropped: the value holds only the error.
        EXPECT_EQ(result.value.Size(), 1u) << c.text;
    }
}

TEST(JsonReaderTest, StringFormStopsAtTheFirstZeroByte) {
    BindingResult result = ParseJson(std::string("[7]\0 trailing", 13));
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    EXPECT_EQ(result.value.GetElement(0).GetUnsigned(), 7u);
}

std::string Nested(const std::string& open, const std::string& inner, const std::string& close,
                   uint32_t depth) {
    std::string text;
    for (uint32_t i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (uint32_t i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

TEST(JsonReaderTest, NestingUpToTheLimitIsRead) {
    BindingResult arrays = ParseJson(Nested("[", "1", "]", kMaxNestingDepth));
    ASSERT_TRUE(arrays.IsOk()) << arrays.GetErrorMessage();
    const BindingProperty* level = &arrays.value;
    for (uint32_t i = 1; i < kMaxNestingDepth; ++i) {
        level = &level->GetElement(0);
    }
    EXPECT_EQ(level->GetElement(0).GetUnsigned(), 1u);

    BindingResult objects = ParseJson(Nested("{\"a\":", "1", "}", kMaxNestingDepth));
    EXPECT_TRUE(objects.IsOk()) << objects.GetErrorMessage();
}

TEST(JsonReaderTest, NestingBeyondTheLimitFailsCleanly) {
    const std::string expected = std::string("Error: ") + kNestingLimitMessage + " at offset " +
                                 std::to_string(kMaxNestingDepth + 1) + ".";
    // One level too deep, 100,000 unclosed arrays, and as deep a chain of objects and arrays.
    const std::string texts[] = {
        Nested("[", "", "]", kMaxNestingDepth + 1),
        std::string(100000, '['),
        Nested("[", "", "]", 100000),
    };
    for (const std::string& text : texts) {
        BindingResult result = ParseJson(text);
        EXPECT_FALSE(result.IsOk());
        EXPECT_EQ(result.GetErrorMessage(), expected);
    }

    std::string objects;
    for (uint32_t i = 0; i < 100000; ++i) {
        objects += i % 2 == 0 ? "{\"k\":" : "[";
    }
    BindingResult result = ParseJson(objects);
    EXPECT_FALSE(result.IsOk());
    EXPECT_NE(result.GetErrorMessage().find(kNestingLimitMessage), std::string::npos)
        << result.GetErrorMessage();
}

// The reader adds an exponent to the count of fraction digits in int: these overflowed it, and
// its table of powers of ten was then read far out of bounds.
TEST(JsonReaderTest, ExponentsBeyondTheIntRangeReadSafely) {
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"0.0000000001e-2147483639", 0.0},
        {"-0.0000000001e-2147483639", -0.0},
        {"0.0000000001e-2147483648", 0.0},
        {"1.5e-99999999999999999999", 0.0},
        {"0." + std::string(40, '0') + "1e-2147483600", 0.0},
        {"123456789.123456789e-2147483647", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const std::string& text : {c.text, "[" + c.text + ",1]"}) {
            BindingResult result = ParseJson(text);
            ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
            const BindingProperty& number =
                result.value.IsCollection() ? result.value.GetElement(0) : result.value;
            EXPECT_EQ(number.GetType(), BindingPropertyType::Float);
            EXPECT_EQ(number.GetDouble(1.0), c.value);
            EXPECT_EQ(std::signbit(number.GetDouble()), std::signbit(c.value));
        }
    }
}

// A number of some 200 million characters could overflow the reader's digit counts: one longer
// than 2^24 characters is refused. Only a text that long can hold one; strings may.
TEST(JsonReaderTest, NumbersBeyondTwoToTheTwentyFourCharactersAreRefused) {
    const size_t limit = size_t{1} << 24;
    const std::string zeros(limit, '0');
    BindingResult number = ParseJson("[1, 0." + zeros + "1]");
    EXPECT_FALSE(number.IsOk());
    EXPECT_EQ(number.GetErrorMessage(),
              "Error: Number too big to be stored in double. at offset 4.");

    BindingResult text = ParseJson("[\"0." + zeros + "1\", \"\\\"0." + zeros + "\"]");
    ASSERT_TRUE(text.IsOk()) << text.GetErrorMessage();
    EXPECT_EQ(text.value.GetElement(0).Size(), limit + 3);

    BindingResult justShort = ParseJson("0." + zeros.substr(3) + "1");  // limit characters
    ASSERT_TRUE(justShort.IsOk()) << justShort.GetErrorMessage();
    EXPECT_EQ(justShort.value.GetDouble(1.0), 0.0);
}

// Every number reads as the double nearest to it, as strtod gives it here (the C library rounds
// correctly); the reader's own conversion missed one in eight of these by a unit.
TEST(JsonReaderTest, NumbersAreTheNearestDouble) {
    const std::vector<std::string> texts = Testing::CoordinateTexts(20000);
    std::string array = "[";
    for (const std::string& text : texts) {
        array += text + ",";
    }
    array += "0]";
    BindingResult result = ParseJson(array);
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    uint32_t wrong = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        const double expected = std::strtod(texts[i].c_str(), nullptr);
        const BindingProperty& number = result.value.GetElement(i);
        if (number.GetDouble() != expected) {
            ADD_FAILURE_AT(__FILE__, __LINE__) << texts[i] << " read as " << number.GetDouble();
            if (++wrong == 10) {
                break;
            }
        }
    }
    const struct {
        const char* text;
        double value;
    } edges[] = {
        {"2.2250738585072011e-308", 2.2250738585072011e-308},  // the largest subnormal, nearly
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"9007199254740993", 9007199254740993.0},    // a whole number, but unsigned: exact
        {"9007199254740993.0", 9007199254740992.0},  // the tie goes to even
        {"0.1", 0.1},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
    };
    for (const auto& edge : edges) {
        BindingResult read = ParseJson(edge.text);
        ASSERT_TRUE(read.IsOk()) << edge.text;
        if (read.value.GetType() == BindingPropertyType::Float) {
            EXPECT_EQ(read.value.GetDouble(), edge.value) << edge.text;
        } else {
            EXPECT_EQ(static_cast<double>(read.value.GetUnsigned()), edge.value) << edge.text;
        }
    }
}

// Each finite double is written as the shortest text that reads back as it; reading it back
// gives the same tree, whatever the bits.
TEST(JsonReaderTest, WrittenDoublesReadBackUnchanged) {
    BindingProperty tree;
    uint64_t state = 0x2545F4914F6CDD1Du;
    for (uint32_t i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double value = 0;
        std::memcpy(&value, &state, sizeof value);
        if (std::isfinite(value)) {
            tree.AppendElement().SetDouble(value);
        }
    }
    for (const std::string& text : Testing::CoordinateTexts(2000)) {
        tree.AppendElement().SetDouble(std::strtod(text.c_str(), nullptr));
    }
    BindingResult read = ParseJson(ToJson(tree, nullptr, nullptr));
    ASSERT_TRUE(read.IsOk()) << read.GetErrorMessage();
    EXPECT_TRUE(read.value == tree);
}

// Reading, writing and reading the geometry corpus gives the same tree twice. The corpus lies in
// the benchmarks' data folder (the environment's KIV_BENCH_DATA names another); without it the
// test is skipped.
TEST(JsonReaderTest, CorpusReadsBackUnchangedAfterWriting) {
    const char* folder = std::getenv("KIV_BENCH_DATA");
    const std::filesystem::path path =
        std::filesystem::path(folder != nullptr && *folder != '\0' ? folder : KIV_BENCH_DATA_DIR) /
        "canada.json";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        GTEST_SKIP() << "no corpus at " << path.string();
    }
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    BindingResult first = ParseJson(text);
    ASSERT_TRUE(first.IsOk()) << first.GetErrorMessage();
    BindingResult second = ParseJson(ToJson(first.value, nullptr, nullptr));
    ASSERT_TRUE(second.IsOk()) << second.GetErrorMessage();
    EXPECT_TRUE(second.value == first.value);
}

// The child exits 0 when its parse failed cleanly and kUncleanExit when it did not.
constexpr int kUncleanExit = 4;

// A clean failure, or the abort the value tree ends in when its heap runs out.
bool FailedCleanlyOrAborted(int status) {
#if defined(_WIN32)
    // No signals: abort() ends the process with exit code 3.
    return status == 0 || status == 3;
#else
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
           (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
#endif
}

// Each refused heap request either fails the parse with a message and leaves nothing allocated
// (the text's copy, an array's growth) or ends the process the way the value tree does when its
// heap runs out. None is written through: the sanitizer would report that, and the child would
// exit otherwise.
TEST(JsonReaderDeathTest, RunningOutOfMemoryAnywhereFailsOrAborts) {
    using Testing::RefusingHeap;
    InitMemory();
    std::string text = R"({"list": [)";
    for (int i = 0; i < 6; ++i) {
        text += std::to_string(i * 7) + ", \"t\u00e9xt\", [1.5, -2e3], ";
    }
    text += R"({"deep": [[[]]]}], "n": null, "k": "v"})";
    // Once first, so that what stays for later trees (the pool's pages) is there before.
    ASSERT_TRUE(ParseJson(text).IsOk());
    RefusingHeap::Install(0);
    ASSERT_TRUE(ParseJson(text).IsOk());
    const uint32_t needed = RefusingHeap::Get().requests;
    EXPECT_EQ(RefusingHeap::Get().live, 0);
    InstallAllocationCounters();
    EXPECT_GT(needed, 5u);
    for (uint32_t refuseAt = 1; refuseAt <= needed; ++refuseAt) {
        SCOPED_TRACE(refuseAt);
        EXPECT_EXIT(
            {
                RefusingHeap::Install(refuseAt);
                bool clean = false;
                {
                    BindingResult result = ParseJson(text);
                    clean = !result.IsOk() &&
                            result.GetErrorMessage().rfind("Error: Not enough memory", 0) == 0;
                }
                std::_Exit(clean && RefusingHeap::Get().live == 0 ? 0 : kUncleanExit);
            },
            FailedCleanlyOrAborted, "");
    }
}

}  // namespace
}  // namespace Ostrel
