/*
 * Checks the JSON tree: reading a text into it, the casts on its elements, changing and copying
 * it, and the errors for texts it refuses. The program replaces the global operator new and
 * delete, so memory requests are counted in gRequests and one of them can be made to fail through
 * gRequestsBeforeRefusal. The out-of-memory test measures a whole parse with the first counter and
 * then arms the second for each request in turn. Both are shared by the whole program, so a test
 * that arms a refusal must disarm it before other code allocates.
 */
#include "common/json_dom.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "tests/common/coordinate_texts.h"

namespace {

// This test program's global operator new, which can refuse one chosen request: the DOM takes
// every block from the global operators, as it does in the plugin from the memory layer's.
std::atomic<int64_t> gRequestsBeforeRefusal{-1};  // negative: refuse nothing
std::atomic<uint64_t> gRequests{0};

}  // namespace

// The refusal counts down: with 2 stored, two requests pass and the third throws. The same step
// leaves -1, which turns the refusal off, so a request made while the error is being reported
// succeeds again. The count in gRequests is raised first and so includes refused requests.
void* operator new(std::size_t size) {
    gRequests.fetch_add(1);
    if (gRequestsBeforeRefusal.load() >= 0 && gRequestsBeforeRefusal.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    // A request for 0 bytes must still return a non-null pointer, which malloc(0) does not
    // promise, so one byte is asked for.
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}
// Blocks come from malloc, so both forms of delete have to be replaced too and give them back to
// free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

#include "common/nesting_limit.h"

namespace Ostrel::Platform {
namespace {

using ::testing::HasSubstr;

TEST(JsonDomTest, ParsesEveryKind) {
    const JsonObject object = ParseJsonObject(
        " {\"text\": \"a\\\"b\\u00e9\\u0000z\", \"int\": -12, \"big\": 4294967296, "
        "\"real\": 2.5e-1, \"yes\": true, \"no\": false, \"nothing\": null,"
        " \"list\": [1, [], {}], \"inner\": {\"k\": \"v\"}}\n");
    ASSERT_EQ(object.Size(), 9u);
    // The expected text holds a zero byte, so its length is given: one byte each for a, the
    // quotation mark, b, the zero and z, and two for the UTF-8 form of U+00E9, 7 in all.
    EXPECT_EQ(object.Find("text")->AsString(), std::string("a\"b\xC3\xA9\0z", 7));
    EXPECT_EQ(object.Find("int")->AsNumber(), -12.0);
    // This is 2 to the power of 32, a whole number that no longer fits in 32 bits.
    EXPECT_EQ(object.Find("big")->AsNumber(), 4294967296.0);
    EXPECT_EQ(object.Find("real")->AsNumber(), 0.25);
    EXPECT_TRUE(object.Find("yes")->AsBoolean());
    EXPECT_FALSE(object.Find("no")->AsBoolean());
    EXPECT_TRUE(object.Find("nothing")->IsNull());
    const JsonArray& list = object.Find("list")->AsArray();
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.At(0).AsNumber(), 1.0);
    EXPECT_TRUE(list.At(1).AsArray().Empty());
    EXPECT_TRUE(list.At(2).AsObject().Empty());
    // A bad index throws, while a missing name below gives a null pointer, so the result of Find
    // has to be checked before use.
    EXPECT_THROW((void)list.At(3), std::out_of_range);
    EXPECT_EQ(object.Find("inner")->AsObject().Find("k")->AsString(), "v");
    EXPECT_EQ(object.Find("missing"), nullptr);

    const char* names[] = {"text", "int", "big", "real", "yes", "no", "nothing", "list", "inner"};
    size_t i = 0;
    for (const JsonMember& member : object) {
        EXPECT_EQ(member.name, names[i++]);  // text order is kept
    }
}

TEST(JsonDomTest, RefusesEverythingButOneObject) {
    struct Case {
        // A std::string rather than a pointer, because one text has a zero byte inside and must be
        // passed with its full length of 4; the zero counts as a character after the object, not
        // as the end of the text.
        std::string text;
        const char* message;  // a part of the expected message
    };
    const Case cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"[1]", "The root element is not an object. (at offset 0)"},
        {"\"text\"", "not an object"},
        {"12", "not an object"},
        {"null", "not an object"},
        {"{} {}", "must not be followed"},
        {"{}x", "must not be followed"},
        {std::string("{}\0{", 4), "must not be followed by other values. (at offset 2)"},
        {"{", "Missing a name"},
        {"{\"a\":}", "Invalid value"},
        {"{\"a\" 1}", "colon"},
        {"{'a':1}", "Missing a name"},
        {"{\"a\":[1,]}", "Invalid value"},
        {"{\"a\":tru}", "Invalid value"},
        {"{\"a\":\"\\q\"}", "escape"},
        {"{\"a\":\"open", "quotation mark"},
        {"{\"a\":1,}", "Missing a name"},
    };
    for (const Case& c : cases) {
        try {
            (void)ParseJsonObject(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const JsonParseError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.text;
        }
    }
}

TEST(JsonDomTest, LimitsNesting) {
    auto nested = [](uint32_t arrays) {
        return "{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
    };
    // The root object counts as the first level.
    const JsonObject deepest = ParseJsonObject(nested(kMaxNestingDepth - 1));
    EXPECT_EQ(deepest.Find("a")->AsArray().Size(), 1u);
    EXPECT_THROW((void)ParseJsonObject(nested(kMaxNestingDepth)), JsonParseError);
    try {
        (void)ParseJsonObject(nested(100000));
        ADD_FAILURE() << "accepted a deep text";
    } catch (const JsonParseError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Nesting exceeds the limit of 256 levels."));
    }
}

// The position in both arrays is the numeric value of the kind, so a new kind needs its element
// and its cast at the same index. Index 0 is null, which has no cast, and the inner loop starts at
// 1. The text element also guards a conversion: a const char* turns into bool by itself, and
// Kind() would then show a boolean.
TEST(JsonDomTest, CastsThrowBadCastOnAnotherKind) {
    JsonObject object;
    object.Insert("k", "v");
    JsonArray array;
    array.Append(1.0);
    const JsonElement elements[] = {JsonElement(),       JsonElement(object), JsonElement(array),
                                    JsonElement("text"), JsonElement(1.5),    JsonElement(true)};
    const std::function<void(const JsonElement&)> casts[] = {
        [](const JsonElement&) {},  // nothing reads a null
        [](const JsonElement& e) { (void)e.AsObject(); },
        [](const JsonElement& e) { (void)e.AsArray(); },
        [](const JsonElement& e) { (void)e.AsString(); },
        [](const JsonElement& e) { (void)e.AsNumber(); },
        [](const JsonElement& e) { (void)e.AsBoolean(); },
    };
    for (size_t kind = 0; kind < std::size(elements); ++kind) {
        EXPECT_EQ(static_cast<size_t>(elements[kind].Kind()), kind);
        for (size_t cast = 1; cast < std::size(casts); ++cast) {
            if (cast == kind) {
                EXPECT_NO_THROW(casts[cast](elements[kind]));
                continue;
            }
            try {
                casts[cast](elements[kind]);
                ADD_FAILURE() << "cast " << cast << " of kind " << kind;
            } catch (const JsonBadCast& error) {
                EXPECT_STREQ(error.what(), "Bad cast");
            }
        }
    }
    JsonElement mutableNumber(2.0);
    // This calls the non-const AsObject, which the table above does not reach because its casts
    // take const references.
    EXPECT_THROW(mutableNumber.AsObject(), JsonError);
}

TEST(JsonDomTest, InsertReplacesAndCopiesAreDeep) {
    JsonObject object;
    object.Insert("first", 1.0);
    object.Insert("second", nullptr);
    // Insert returns the stored element, so the change lands in the object itself. The repeated
    // name replaces the value and keeps its place, which leaves two members with "first" in front.
    object.Insert("first", "again").AsString() += "!";
    ASSERT_EQ(object.Size(), 2u);
    EXPECT_EQ(object.begin()->name, "first");
    EXPECT_EQ(object.Find("first")->AsString(), "again!");

    JsonObject nested;
    nested.Insert("inner", object);
    JsonObject copy = nested;
    EXPECT_EQ(copy, nested);
    // The change goes two levels down in the copy; if the inner object were shared, nested would
    // then have three members there as well.
    copy.Find("inner")->AsObject().Insert("third", false);
    EXPECT_EQ(nested.Find("inner")->AsObject().Size(), 2u);
    EXPECT_FALSE(copy == nested);

    // A text with a repeated name keeps the last value, at the first position.
    const JsonObject repeated = ParseJsonObject("{\"a\":1,\"b\":2,\"a\":3}");
    ASSERT_EQ(repeated.Size(), 2u);
    EXPECT_EQ(repeated.begin()->value.AsNumber(), 3.0);
}

// The reader's own number conversion added the exponent to the count of fraction digits in int,
// which these overflowed, and then read its power-of-ten table far out of bounds. Numbers are
// the nearest double.
TEST(JsonDomTest, NumbersAreTheNearestDoubleWhateverTheirExponent) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0.0000000001e-2147483639", 0.0},
        {"-0.0000000001e-2147483639", -0.0},
        {"1.5e-99999999999999999999", 0.0},
        {"0.0000000001e-2147483648", 0.0},
        {"9.99e308", HUGE_VAL},
        {"-9.99e308", -HUGE_VAL},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"1e-400", 0.0},
        {"-12", -12.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonObject object = ParseJsonObject(std::string("{\"n\": ") + c.text + "}");
        const double value = object.Find("n")->AsNumber();
        EXPECT_EQ(value, c.value);
        // -0.0 == 0.0 is true, so the sign has to be compared separately.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
    // The sequence is fixed, so a failing text turns up again on the next run. The comparison is
    // exact: a result that differs from strtod in its last bit fails.
    for (const std::string& text : Ostrel::Testing::CoordinateTexts(5000)) {
        const JsonObject object = ParseJsonObject("{\"n\": " + text + "}");
        ASSERT_EQ(object.Find("n")->AsNumber(), std::strtod(text.c_str(), nullptr)) << text;
    }
}

// Every refused block, the reader's own stack among them, ends the parse with a parse error;
// none is written through.
TEST(JsonDomTest, RunningOutOfMemoryAnywhereIsAParseError) {
    const std::string text =
        R"({"sub": "a long enough subject to need a block", "exp": 1.7e9, "list": [1, [2, {}],)"
        R"( "x"], "inner": {"k": "v", "deep": [[[[null]]]]}, "t": true})";
    // The count has been running since the program started, so it is cleared to measure this one
    // parse.
    gRequests = 0;
    (void)ParseJsonObject(text);
    const uint64_t needed = gRequests.load();
    EXPECT_GT(needed, 5u);
    for (uint64_t refuse = 0; refuse < needed; ++refuse) {
        SCOPED_TRACE(refuse);
        // Armed only after SCOPED_TRACE, whose own requests would otherwise be counted and take
        // the refusal meant for the parse.
        gRequestsBeforeRefusal = static_cast<int64_t>(refuse);
        try {
            (void)ParseJsonObject(text);
            // If the parse succeeded, the countdown may still be running, and the failure message
            // allocates too, so it is stopped first.
            gRequestsBeforeRefusal = -1;
            ADD_FAILURE() << "read without the refused block";
        } catch (const JsonParseError& error) {
            gRequestsBeforeRefusal = -1;
            EXPECT_THAT(error.what(), HasSubstr("Not enough memory to read the text."));
        }
    }
}

// A text longer than the reader can count safely is refused before it is read.
TEST(JsonDomTest, RefusesTextsLongerThanTwoToTheTwentyFourBytes) {
    // The text before the x run has 7 characters and the part after it 2, so 9 are taken off to
    // make the whole exactly 16777216 bytes, the longest text accepted.
    std::string text = "{\"a\": \"" + std::string((size_t{1} << 24) - 9, 'x') + "\"}";
    EXPECT_EQ(ParseJsonObject(text).Find("a")->AsString().size(), (size_t{1} << 24) - 9);
    // Position 7 is the first character of the string value, so the text remains valid JSON and
    // its length is the only reason to refuse it.
    text.insert(7, "x");
    try {
        (void)ParseJsonObject(text);
        ADD_FAILURE() << "accepted a long text";
    } catch (const JsonParseError& error) {
        EXPECT_STREQ(error.what(), "The text is longer than 16777216 bytes. (at offset 0)");
    }
}

}  // namespace
}  // namespace Ostrel::Platform
