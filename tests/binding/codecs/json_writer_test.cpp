/*
 * Builds BindingProperty trees by hand, writes them with ToJson and compares the exact text, so a
 * change in spacing, number form or member order fails here. The second argument of ToJson is the
 * registry that names enum values, the third the separator: null or empty gives the compact form,
 * other text the indented one with that text as its line break. Two tests also feed the output to
 * ParseJson and check what comes back, and two go below ToJson, to the escape scan and the length
 * guard.
 */
#include "binding/codecs/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "binding/codecs/internal/json_escape_scan.h"
#include "binding/codecs/internal/json_text_writer.h"
#include "binding/codecs/json_reader.h"
#include "binding/types/binding_registry.h"
#include "binding/types/static_type.h"

namespace Ostrel {
namespace {

enum class Rarity { Common = 1, Epic = 4 };

TEST(JsonWriterTest, EmptyValuesAndContainers) {
    BindingProperty empty;
    // An empty root writes no text at all, not even null, with or without a separator.
    EXPECT_EQ(ToJson(empty, nullptr, nullptr), "");
    EXPECT_EQ(ToJson(empty, nullptr, "\r\n"), "");

    BindingProperty object;
    object.MakeStructure();
    BindingProperty array;
    array.MakeCollection();
    for (const char* separator : {static_cast<const char*>(nullptr), "", "\n", "\r\n"}) {
        EXPECT_EQ(ToJson(object, nullptr, separator), "{}");
        EXPECT_EQ(ToJson(array, nullptr, separator), "[]");
    }

    // Inside a container the empty value is null.
    BindingProperty holder;
    // Setting index 1 first makes a collection of two whose element 0 stays empty.
    holder[1].SetSigned(2);
    EXPECT_EQ(ToJson(holder, nullptr, nullptr), "[null,2]");
}

TEST(JsonWriterTest, ScalarForms) {
    struct Case {
        BindingProperty value;
        const char* json;
    };
    // The size must be the highest index used below plus one; a case added without raising it
    // would write past the vector's end.
    std::vector<Case> cases(13);
    cases[0].value.SetSigned(-5), cases[0].json = "-5";
    cases[1].value.SetUnsigned(5), cases[1].json = "5";
    // A whole double keeps its .0, which tells it from the integer 5 of the case before.
    cases[2].value.SetDouble(5), cases[2].json = "5.0";
    cases[3].value.SetDouble(0.0), cases[3].json = "0.0";
    cases[4].value.SetDouble(-0.0), cases[4].json = "-0.0";
    cases[5].value.SetDouble(0.1), cases[5].json = "0.1";
    cases[6].value.SetDouble(1e300), cases[6].json = "1e300";
    cases[7].value.SetBool(1), cases[7].json = "true";
    cases[8].value.SetBool(0), cases[8].json = "false";
    // UINT64_MAX does not fit a signed integer and would round to 2^64 as a double, so it has to
    // be written from its unsigned form.
    cases[9].value.SetUnsigned(UINT64_MAX), cases[9].json = "18446744073709551615";
    cases[10].value.SetSigned(INT64_MIN), cases[10].json = "-9223372036854775808";
    cases[11].value.SetString("quote\" back\\ nl\n tab\t bell\x07 \xC3\xA9");
    // Bytes from 0x80 up pass through unescaped. They stand in an ordinary literal beside the raw
    // one, because a raw literal would keep \xC3 as four characters.
    cases[11].json = R"("quote\" back\\ nl\n tab\t bell\u0007 )"
                     "\xC3\xA9\"";
    cases[12].value.SetBlob(std::vector<uint8_t>{'a', 'b', 'c'});
    cases[12].json = "\"YWJj\"";
    for (const Case& c : cases) {
        EXPECT_EQ(ToJson(c.value, nullptr, nullptr), c.json);
        EXPECT_EQ(ToJson(c.value, nullptr, "\r\n"), c.json);
    }
}

TEST(JsonWriterTest, NonFiniteFloatsBecomeNullAndTheTextStaysValid) {
    const double kInfinity = std::numeric_limits<double>::infinity();
    BindingProperty value;
    value[0].SetUnsigned(1);
    value[1].SetDouble(std::nan(""));
    value[2].SetDouble(kInfinity);
    value[3]["minus"].SetDouble(-kInfinity);
    value[4].SetUnsigned(2);
    EXPECT_EQ(ToJson(value, nullptr, nullptr), R"([1,null,null,{"minus":null},2])");
    for (const char* separator : {static_cast<const char*>(nullptr), "\n"}) {
        BindingResult reread = ParseJson(ToJson(value, nullptr, separator));
        ASSERT_TRUE(reread.IsOk()) << reread.GetErrorMessage();
        // An element dropped instead of written as null would shift those behind it and give a
        // smaller count.
        EXPECT_EQ(reread.value.Size(), 5u);
        EXPECT_TRUE(reread.value.GetElement(1).IsEmpty());
    }

    // A non-finite root still writes null, unlike an empty root, which writes nothing.
    BindingProperty root;
    root.SetDouble(std::nan(""));
    EXPECT_EQ(ToJson(root, nullptr, nullptr), "null");
}

TEST(JsonWriterTest, CompactAndPrettyLayout) {
    BindingProperty value;
    value["b"][0].SetBool(1);
    value["a"].SetUnsigned(1);
    value["c"]["d"].MakeCollection();
    EXPECT_EQ(ToJson(value, nullptr, nullptr), R"({"a":1,"b":[true],"c":{"d":[]}})");
    EXPECT_EQ(ToJson(value, nullptr, ""), R"({"a":1,"b":[true],"c":{"d":[]}})");

    const char* pretty =
        "{\n"
        "    \"a\": 1,\n"
        "    \"b\": [\n"
        "        true\n"
        "    ],\n"
        "    \"c\": {\n"
        "        \"d\": []\n"
        "    }\n"
        "}";
    EXPECT_EQ(ToJson(value, nullptr, "\n"), pretty);

    std::string crlf;
    for (const char* c = pretty; *c != '\0'; ++c) {
        crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    }
    EXPECT_EQ(ToJson(value, nullptr, "\r\n"), crlf);
    // Only the writer's own line breaks are replaced, not escaped ones inside strings.
    BindingProperty text;
    text["k"].SetString("two\nlines");
    EXPECT_EQ(ToJson(text, nullptr, "<br>"), "{<br>    \"k\": \"two\\nlines\"<br>}");
}

TEST(JsonWriterTest, MembersComeInByteOrderOfTheirKeys) {
    // Z is 0x5A, the underscore 0x5F and a 0x61, so capitals come before the underscore and small
    // letters after it; an order that ignores case would fail here.
    BindingProperty value;
    value["name"].SetString("n");
    value["__class"].SetString("c");
    value["amount"].SetUnsigned(3);
    value["Zed"].SetUnsigned(0);
    EXPECT_EQ(ToJson(value, nullptr, nullptr), R"({"Zed":0,"__class":"c","amount":3,"name":"n"})");
}

TEST(JsonWriterTest, EnumsByNameWhenTheRegistryKnowsTheValue) {
    BindingRegistry registry;
    (void)registry.RegisterType<Rarity>("Rarity").AddEnumValue("Epic", 4).AddEnumValue("Common", 1);

    BindingProperty value;
    // 4 is registered, 7 and -3 are not: those fall back to a bare number without quotes, and the
    // negative one shows that its sign is kept.
    value[0].SetEnum({4, StaticType<Rarity>::Get()});
    value[1].SetEnum({7, StaticType<Rarity>::Get()});
    value[2].SetEnum({-3, StaticType<Rarity>::Get()});
    EXPECT_EQ(ToJson(value, &registry, nullptr), R"(["Epic",7,-3])");
    EXPECT_EQ(ToJson(value, nullptr, nullptr), "[4,7,-3]");

    // An enum type the registry does not hold writes its number.
    BindingRegistry other;
    EXPECT_EQ(ToJson(value, &other, nullptr), "[4,7,-3]");
}

TEST(JsonWriterTest, WrittenTextReadsBackAsTheSameValue) {
    BindingProperty value;
    value["list"][0].SetSigned(-7);
    value["list"][1].SetDouble(2.5e-8);
    value["list"][2].SetString("\xF0\x9F\x98\x80 \"quoted\"");
    value["list"][3]["inner"].SetBool(0);
    value["max"].SetUnsigned(UINT64_MAX);
    // The smallest positive double; it reads back unchanged only if neither the writer nor the
    // reader rounds it to zero.
    value["tiny"].SetDouble(5e-324);
    value["empty"].MakeStructure();
    for (const char* separator : {static_cast<const char*>(nullptr), "\n", "\r\n"}) {
        BindingResult reread = ParseJson(ToJson(value, nullptr, separator));
        ASSERT_TRUE(reread.IsOk()) << reread.GetErrorMessage();
        EXPECT_EQ(reread.value, value);
    }
}

// Texts are copied in runs between the bytes that need escaping, tested several bytes at a time;
// each mark must be caught wherever it falls, in short and long texts, strings and keys alike.
TEST(JsonWriterTest, EscapesAMarkAtAnyPositionOfAText) {
    struct Mark {
        char byte;
        const char* escaped;
    };
    // 0x1F is the last control byte before the space. Its escape also fixes the case of the hex
    // digits, as u001F and not u001f.
    const Mark marks[] = {
        {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\x01', "\\u0001"}, {'\x1f', "\\u001F"}};
    // With the mark inserted these are 3, 7 and 27 bytes long, so the first two stay shorter than
    // an eight-byte word. The space, the tilde, 0x7F and the two UTF-8 bytes need no escape and
    // must come out as they are.
    const std::string plains[] = {"ab", "abcdef", "abcdefgh\xC3\xA9ijklmnopqrstu ~\x7F"};
    for (const Mark& mark : marks) {
        for (const std::string& plain : plains) {
            for (size_t at = 0; at <= plain.size(); ++at) {
                std::string text = plain;
                text.insert(at, 1, mark.byte);
                std::string expected = plain;
                expected.insert(at, mark.escaped);
                expected = "\"" + expected + "\"";

                BindingProperty value;
                value.SetString(text);
                EXPECT_EQ(ToJson(value, nullptr, nullptr), expected) << "at " << at;
                BindingProperty object;
                object[text].SetBool(1);
                EXPECT_EQ(ToJson(object, nullptr, nullptr), "{" + expected + ":true}")
                    << "at " << at;
            }
        }
    }
}

// The word scan must find the first mark in either byte order (the big-endian form is run here
// through its parameter): behind a mark, bytes like 0x21 or 0x5D may be flagged falsely by a
// borrow, and only the first true one may be reported.
TEST(JsonWriterTest, EscapeScanFindsTheFirstMarkInEitherByteOrder) {
    // The characters # and ] are one above the quote and the backslash. The literal is split after
    // \xFF because a hex escape takes in every hex digit that follows it, and d is one.
    const std::string plain =
        "abc!]#\x80\xFF"
        "defghijklmnop";
    for (char mark : {'"', '\\', '\n', '\x1f'}) {
        for (size_t length = 0; length <= plain.size(); ++length) {
            // When at equals length the text holds no mark, and the scan must return end.
            // Otherwise a second mark goes right behind the first, where it must not be the one
            // reported.
            for (size_t at = 0; at <= length; ++at) {
                std::string text = plain.substr(0, length);
                if (at < length) {
                    text[at] = mark;
                    if (at + 1 < length) {
                        text[at + 1] = '"';
                    }
                }
                const char* begin = text.data();
                const char* end = begin + text.size();
                EXPECT_EQ(Internal::FindJsonEscape<std::endian::little>(begin, end) - begin,
                          static_cast<std::ptrdiff_t>(at))
                    << "length " << length << " at " << at;
                EXPECT_EQ(Internal::FindJsonEscape<std::endian::big>(begin, end) - begin,
                          static_cast<std::ptrdiff_t>(at))
                    << "length " << length << " at " << at;
            }
        }
    }
}

// The text is written into blocks that double in size and joined at the end: values that end
// at, straddle and outgrow a block's end come out whole and in order, in both forms.
TEST(JsonWriterTest, TextsAcrossTheBuffersBlocksComeOutWhole) {
    // The first text shifts everything behind it, so that the same values meet the block ends at
    // other offsets.
    for (size_t first : {size_t{0}, size_t{250}, size_t{5000}}) {
        BindingProperty list;
        std::string compact = "[";
        std::string pretty = "[";
        auto add = [&](const std::string& text) {
            list.AppendElement().SetString(text);
            // A size above 1 means that something follows the opening bracket, so a comma is due.
            compact += (compact.size() > 1 ? ",\"" : "\"") + text + "\"";
            pretty += (pretty.size() > 1 ? ",\n    \"" : "\n    \"") + text + "\"";
        };
        if (first != 0) {
            add(std::string(first, 'f'));
        }
        for (size_t length = 1; length <= 300; ++length) {
            add(std::string(length, static_cast<char>('a' + length % 26)));
            list.AppendElement().SetDouble(0.5 + static_cast<double>(length));
            compact += "," + std::to_string(length) + ".5";
            pretty += ",\n    " + std::to_string(length) + ".5";
        }
        compact += "]";
        pretty += "\n]";
        EXPECT_EQ(ToJson(list, nullptr, nullptr), compact) << first;
        EXPECT_EQ(ToJson(list, nullptr, "\n"), pretty) << first;
    }
}

// The writer reserves six bytes a character plus the quotes in a 32-bit count; a length past
// what that count holds is refused before anything is written.
TEST(JsonWriterTest, StringLengthGuardStopsWhereTheReservationWouldWrap) {
    // This is 715827882: six times that plus 2 is 4294967294, which still fits. One character more
    // needs 4294967300, which would wrap to 4 in 32 bits and reserve almost nothing.
    constexpr size_t kLongest = (size_t{UINT32_MAX} - 2) / 6;
    EXPECT_TRUE(Internal::FitsJsonStringReserve(0));
    EXPECT_TRUE(Internal::FitsJsonStringReserve(kLongest));
    EXPECT_LE(2 + kLongest * 6, size_t{UINT32_MAX});
    EXPECT_FALSE(Internal::FitsJsonStringReserve(kLongest + 1));
    EXPECT_FALSE(Internal::FitsJsonStringReserve(SIZE_MAX));
}

}  // namespace
}  // namespace Ostrel
