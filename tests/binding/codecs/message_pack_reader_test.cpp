/*
 * Feeds hand-written MessagePack bytes to ReadMessagePack and checks the decoded value, the number
 * of bytes consumed and the exact error text. Most tests go through Read, which calls the overload
 * without a guard; the zero-byte test calls the longer one, which also takes a completeness flag
 * and a ZeroByteGuard. Positions in messages count from 1. Data that ends between the items of a
 * container is accepted with what was read so far, while data that ends inside a number, a text or
 * a blob is an error, and the tests keep these two cases apart.
 */
#include "binding/codecs/message_pack_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "binding/value/binding_property.h"
#include "common/nesting_limit.h"
#include "tests/binding/value_makers.h"

namespace Ostrel {
namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
    BindingResult result;
    uint32_t consumed;
};

Decoded Read(const Bytes& bytes) {
    // Preset to a count that no test expects, so a reader that leaves it unwritten is noticed.
    uint32_t consumed = 0xDEADBEEFu;
    BindingResult result =
        ReadMessagePack(consumed, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return {std::move(result), consumed};
}

using namespace Testing;

// The consumed count includes the type byte and any length bytes, not just the payload.
struct ScalarCase {
    const char* name;
    Bytes bytes;
    BindingProperty expected;
    uint32_t consumed;
};

TEST(MessagePackReaderTest, DecodesEveryScalarTypeByte) {
    // Numbers of several bytes are big-endian: 0xCD 0x01 0x02 is 258. The type byte decides the
    // sign kind, so 5 is signed as the fixint 0x05 but unsigned as 0xCC 0x05. A text cut at a zero
    // byte still consumes its full length: 0xA3 'a' 0x00 'b' gives "a" and a count of 4, otherwise
    // the next value would start in the middle of the text.
    const ScalarCase cases[] = {
        {"positive fixint is signed", {0x05}, Signed(5), 1},
        {"largest positive fixint", {0x7F}, Signed(127), 1},
        {"negative fixint", {0xFF}, Signed(-1), 1},
        {"smallest negative fixint", {0xE0}, Signed(-32), 1},
        {"uint 8 is unsigned", {0xCC, 0x05}, Unsigned(5), 2},
        {"uint 16", {0xCD, 0x01, 0x02}, Unsigned(0x0102), 3},
        {"uint 32", {0xCE, 0x01, 0x02, 0x03, 0x04}, Unsigned(0x01020304u), 5},
        {"uint 64",
         {0xCF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
         Unsigned(0xFFFFFFFFFFFFFFFEull),
         9},
        {"int 8 sign-extends", {0xD0, 0xFF}, Signed(-1), 2},
        {"int 16", {0xD1, 0xFF, 0xFE}, Signed(-2), 3},
        {"int 32", {0xD2, 0x80, 0x00, 0x00, 0x00}, Signed(INT32_MIN), 5},
        {"int 64", {0xD3, 0x80, 0, 0, 0, 0, 0, 0, 0}, Signed(INT64_MIN), 9},
        {"float 32 widened", {0xCA, 0x3F, 0xC0, 0x00, 0x00}, Float(1.5), 5},
        {"float 64",
         {0xCB, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18},
         Float(3.141592653589793),
         9},
        {"false", {0xC2}, Bool(0), 1},
        {"true", {0xC3}, Bool(1), 1},
        {"nil stays empty", {0xC0}, BindingProperty(), 1},
        {"fixstr", {0xA2, 'h', 'i'}, String("hi"), 3},
        {"empty fixstr", {0xA0}, String(""), 1},
        {"str 8", {0xD9, 0x01, 'x'}, String("x"), 3},
        {"str 16", {0xDA, 0x00, 0x02, 'a', 'b'}, String("ab"), 5},
        {"str 32", {0xDB, 0x00, 0x00, 0x00, 0x01, 'z'}, String("z"), 6},
        {"text ends at its first zero byte", {0xA3, 'a', 0x00, 'b'}, String("a"), 4},
        {"text starting with a zero byte is empty", {0xA2, 0x00, 'b'}, String(""), 3},
        {"bin 8", {0xC4, 0x02, 0x00, 0xFF}, Blob({0x00, 0xFF}), 4},
        {"bin 16", {0xC5, 0x00, 0x01, 0x7F}, Blob({0x7F}), 4},
        {"bin 32", {0xC6, 0x00, 0x00, 0x00, 0x00}, Blob({}), 5},
        {"bytes after the root are not read", {0x01, 0x02}, Signed(1), 1},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Read(c.bytes);
        ASSERT_TRUE(decoded.result.IsOk()) << decoded.result.GetErrorMessage();
        // Checked apart from the value, so that the test does not depend on whether equality tells
        // a signed 5 from an unsigned 5.
        EXPECT_EQ(decoded.result.value.GetType(), c.expected.GetType());
        EXPECT_EQ(decoded.result.value, c.expected);
        EXPECT_EQ(decoded.consumed, c.consumed);
    }
}

// A nil root gives the same empty value, but with a count of 1; only the count of 0 tells that
// there was nothing to read.
TEST(MessagePackReaderTest, EmptyInputIsAnEmptyValue) {
    const Decoded decoded = Read({});
    ASSERT_TRUE(decoded.result.IsOk());
    EXPECT_TRUE(decoded.result.value.IsEmpty());
    EXPECT_EQ(decoded.consumed, 0u);
}

TEST(MessagePackReaderTest, NullDataIsNoData) {
    // Preset to something other than 0, to show that the count is written on this path too. The
    // length of 4 passed with the null pointer must be ignored.
    uint32_t consumed = 7;
    const BindingResult result = ReadMessagePack(consumed, nullptr, 4);
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    EXPECT_TRUE(result.value.IsEmpty());
    EXPECT_EQ(consumed, 0u);
    EXPECT_FALSE(LooksLikeMessagePack(nullptr, 4));
}

// A reader of what a caller sent refuses texts that the cut would turn into others.
TEST(MessagePackReaderTest, AGuardRefusesStringsAndKeysHoldingAZero) {
    // Without a guard the same texts are cut and accepted. The position names the last byte before
    // the text: in 0x92 0xA1 'a' 0xD9 0x02 that is the length byte, the fifth. In the third case
    // the text is a map key, which is held to the same rule as a value.
    const struct {
        Bytes bytes;
        const char* message;
    } refused[] = {
        {{0xA3, 'a', 0x00, 'b'}, "MessagePack string at position 1 holds a zero byte."},
        {{0x92, 0xA1, 'a', 0xD9, 0x02, 0x00, 'b'},
         "MessagePack string at position 5 holds a zero byte."},
        {{0x81, 0xA3, 'k', 0x00, 'x', 0x01}, "MessagePack string at position 2 holds a zero byte."},
    };
    for (const auto& c : refused) {
        // A new guard for each case, so that tripped can only come from the call below.
        ZeroByteGuard guard;
        uint32_t consumed = 0;
        bool complete = false;
        BindingResult result = ReadMessagePack(consumed, complete, c.bytes.data(),
                                               static_cast<uint32_t>(c.bytes.size()), &guard);
        EXPECT_FALSE(result.IsOk()) << c.message;
        EXPECT_EQ(result.GetErrorMessage(), c.message);
        EXPECT_TRUE(guard.tripped) << c.message;
    }
    // A blob may hold zeros, and a failure of another kind leaves the guard alone.
    for (const Bytes& bytes : {Bytes{0xC4, 0x02, 0x00, 0x00}, Bytes{0xC1}}) {
        // The blob holds zeros in its payload and decodes; 0xC1 is refused as a type byte. Only
        // the guard is looked at here, so the result is dropped.
        ZeroByteGuard guard;
        uint32_t consumed = 0;
        bool complete = false;
        (void)ReadMessagePack(consumed, complete, bytes.data(), static_cast<uint32_t>(bytes.size()),
                              &guard);
        EXPECT_FALSE(guard.tripped);
    }
}

TEST(MessagePackReaderTest, DecodesMapsAndArrays) {
    const Decoded map = Read({0x82, 0xA1, 'a', 0x01, 0xA1, 'b', 0xC3});
    ASSERT_TRUE(map.result.IsOk());
    BindingProperty expected;
    expected["a"].SetSigned(1);
    expected["b"].SetBool(1);
    EXPECT_EQ(map.result.value, expected);
    EXPECT_EQ(map.consumed, 7u);

    // Keys end at their first zero byte too: both keys name member "k".
    const Decoded cut = Read({0x82, 0xA3, 'k', 0x00, 'x', 0x01, 0xA1, 'k', 0x02});
    ASSERT_TRUE(cut.result.IsOk());
    // One member is left, and it holds the value of the later entry.
    EXPECT_EQ(cut.result.value, Object({{"k", Signed(2)}}));

    // [[], {}, [nil, "s"]] through array 16, map 16, array 32 and a str 8 key inside map 32.
    const Decoded nested =
        Read({0xDC, 0x00, 0x04, 0x90, 0xDE, 0x00, 0x00, 0xDD, 0x00, 0x00, 0x00, 0x02, 0xC0,
              0xA1, 's',  0xDF, 0x00, 0x00, 0x00, 0x01, 0xD9, 0x01, 'k',  0xCC, 0x07, 0xFF});
    ASSERT_TRUE(nested.result.IsOk()) << nested.result.GetErrorMessage();
    const BindingProperty& root = nested.result.value;
    ASSERT_TRUE(root.IsCollection());
    ASSERT_EQ(root.Size(), 4u);
    // Containers without entries must still come back as a collection and a structure. If they
    // were made only when a first item arrives, empty values would stand here.
    EXPECT_TRUE(root.GetElement(0).IsCollection());
    EXPECT_EQ(root.GetElement(0).Size(), 0u);
    EXPECT_TRUE(root.GetElement(1).IsStructure());
    ASSERT_EQ(root.GetElement(2).Size(), 2u);
    EXPECT_TRUE(root.GetElement(2).GetElement(0).IsEmpty());
    EXPECT_EQ(root.GetElement(2).GetElement(1), String("s"));
    EXPECT_EQ(root.GetElement(3).FindMember("k"), Unsigned(7));
    // The root ends after 0xCC 0x07, the 24th and 25th bytes; the 0xFF behind it is not read and
    // so causes no error.
    EXPECT_EQ(nested.consumed, 25u);
}

TEST(MessagePackReaderTest, DataEndingInsideAContainerKeepsWhatWasRead) {
    // The header announces three elements and the data holds two. That is a success, and only the
    // size shows the difference.
    const Decoded array = Read({0x93, 0x01, 0x02});
    ASSERT_TRUE(array.result.IsOk());
    EXPECT_EQ(array.result.value.Size(), 2u);
    EXPECT_EQ(array.consumed, 3u);

    // A key without its value adds no member.
    const Decoded map = Read({0x82, 0xA1, 'a', 0x01, 0xA1, 'b'});
    ASSERT_TRUE(map.result.IsOk());
    EXPECT_EQ(map.result.value.Size(), 1u);
    EXPECT_FALSE(map.result.value.HasMember("b"));
    // The bytes of the lone key count as consumed although they leave nothing in the value.
    EXPECT_EQ(map.consumed, 6u);
}

// A repeated key leads back to the member the first one made, and the new value is written into
// it. What is left of the old one depends on the kinds: a container of the same kind is kept and
// written over, another kind takes its place, and nil writes nothing.
TEST(MessagePackReaderTest, RepeatedKeysAddressTheSameMember) {
    // {a: [1, 2, 3], a: [9]}: the later array overwrites from index 0 and keeps the rest.
    const Decoded arrays = Read({0x82, 0xA1, 'a', 0x93, 0x01, 0x02, 0x03, 0xA1, 'a', 0x91, 0x09});
    ASSERT_TRUE(arrays.result.IsOk());
    const BindingProperty& a = arrays.result.value.FindMember("a");
    ASSERT_EQ(a.Size(), 3u);
    EXPECT_EQ(a.GetElement(0), Signed(9));
    EXPECT_EQ(a.GetElement(2), Signed(3));

    // {m: {x: 1}, m: {y: 2}} merges; {s: 1, s: nil} keeps 1; {t: {x: 1}, t: "v"} replaces.
    const Decoded maps = Read({0x84, 0xA1, 'm', 0x81, 0xA1, 'x', 0x01, 0xA1, 'm', 0x81, 0xA1, 'y',
                               0x02, 0xA1, 's', 0x01, 0xA1, 's', 0xC0});
    ASSERT_TRUE(maps.result.IsOk());
    const BindingProperty& m = maps.result.value.FindMember("m");
    EXPECT_EQ(m.Size(), 2u);
    EXPECT_EQ(m.FindMember("y"), Signed(2));
    EXPECT_EQ(maps.result.value.FindMember("s"), Signed(1));

    const Decoded replaced = Read({0x82, 0xA1, 't', 0x81, 0xA1, 'x', 0x01, 0xA1, 't', 0xA1, 'v'});
    ASSERT_TRUE(replaced.result.IsOk());
    EXPECT_EQ(replaced.result.value.FindMember("t"), String("v"));
}

// Texts and keys of every length near the reader's short-copy size, followed by few or many
// bytes, with and without a zero byte inside.
TEST(MessagePackReaderTest, TextsAndKeysOfEveryLengthKeepTheirBytes) {
    for (uint32_t length = 0; length <= 40; ++length) {
        // The tail sets how much input follows the text: its two header bytes plus 0 to 40 more. A
        // copy that takes in too many bytes would show up in the text.
        for (uint32_t trailing = 0; trailing <= 40; trailing += 8) {
            for (bool zero : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "length " << length << ", trailing "
                                                  << trailing << ", zero " << zero);
                std::string text;
                for (uint32_t i = 0; i < length; ++i) {
                    text += static_cast<char>('a' + i % 26);
                }
                if (zero && length > 0) {
                    // The zero goes in the middle: a text of 7 keeps 3 bytes, and a text of 1
                    // becomes empty.
                    text[length / 2] = '\0';
                }
                // Without a zero, find returns npos and substr keeps the whole text.
                const std::string kept = text.substr(0, text.find('\0'));
                const std::string tail(trailing, 'z');

                // ["text", "tail"] and {"text": "tail"}, both through str 8.
                Bytes array = {0x92, 0xD9, static_cast<uint8_t>(length)};
                // The uncut text goes into the input under its full length; only the expected
                // value uses the shortened one.
                array.insert(array.end(), text.begin(), text.end());
                array.insert(array.end(), {0xD9, static_cast<uint8_t>(trailing)});
                array.insert(array.end(), tail.begin(), tail.end());
                const Decoded list = Read(array);
                ASSERT_TRUE(list.result.IsOk()) << list.result.GetErrorMessage();
                EXPECT_EQ(list.result.value, List({String(kept), String(tail)}));

                // An array of two and a map of one entry both have two items after the header, so
                // changing the first byte turns the text into a key and the tail into its value.
                Bytes map = array;
                map[0] = 0x81;
                const Decoded object = Read(map);
                ASSERT_TRUE(object.result.IsOk()) << object.result.GetErrorMessage();
                EXPECT_EQ(object.result.value, Object({{kept.c_str(), String(tail)}}));
            }
        }
    }
}

struct RepeatedArrayCase {
    const char* name;
    Bytes bytes;
    BindingProperty expected;  // the member "a"
};

TEST(MessagePackReaderTest, LaterArraysOverwriteFromTheFirstElement) {
    // Element i of the later array is written into element i of the old one, at each level: [[1,
    // 2]] followed by [[9]] gives [[9, 2]]. Elements that the later array does not reach, or
    // reaches with nil, keep their value. If the member held a map or a text before, the array
    // starts empty and nothing of the old value shows through.
    const RepeatedArrayCase cases[] = {
        {"longer later array appends past the old elements",
         {0x82, 0xA1, 'a', 0x91, 0x01, 0xA1, 'a', 0x93, 0x07, 0x08, 0x09},
         List({Signed(7), Signed(8), Signed(9)})},
        {"nil element keeps the old one",
         {0x82, 0xA1, 'a', 0x92, 0x01, 0x02, 0xA1, 'a', 0x91, 0xC0},
         List({Signed(1), Signed(2)})},
        {"nested arrays overwrite inside the old element",
         {0x82, 0xA1, 'a', 0x91, 0x92, 0x01, 0x02, 0xA1, 'a', 0x91, 0x91, 0x09},
         List({List({Signed(9), Signed(2)})})},
        {"array element replaces an old scalar element",
         {0x82, 0xA1, 'a', 0x92, 0x01, 0x02, 0xA1, 'a', 0x91, 0x91, 0x03},
         List({List({Signed(3)}), Signed(2)})},
        {"array after a map starts empty",
         {0x82, 0xA1, 'a', 0x81, 0xA1, 'x', 0x01, 0xA1, 'a', 0x91, 0x05},
         List({Signed(5)})},
        {"array after a text starts empty",
         {0x82, 0xA1, 'a', 0xA1, 's', 0xA1, 'a', 0x92, 0x05, 0x06},
         List({Signed(5), Signed(6)})},
        {"data ending inside the later array keeps the rest",
         {0x82, 0xA1, 'a', 0x93, 0x01, 0x02, 0x03, 0xA1, 'a', 0x93, 0x09},
         List({Signed(9), Signed(2), Signed(3)})},
    };
    for (const RepeatedArrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Read(c.bytes);
        ASSERT_TRUE(decoded.result.IsOk()) << decoded.result.GetErrorMessage();
        // Both entries of the map must have ended in one member.
        EXPECT_EQ(decoded.result.value.Size(), 1u);
        EXPECT_EQ(decoded.result.value.FindMember("a"), c.expected);
        EXPECT_EQ(decoded.consumed, c.bytes.size());
    }
}

struct ErrorCase {
    const char* name;
    Bytes bytes;
    const char* message;
};

TEST(MessagePackReaderTest, ReportsMalformedData) {
    // When a number is cut short, the position is that of its type byte, and a float is reported
    // as an integer of its width. When a text or blob is cut short, it is the last header byte: in
    // 0xDA 0x00 0x05 'a' that is 3. The bin 32 case has the largest length possible: added to the
    // 5 bytes already read it would wrap to 4 in 32 bits, so it has to be compared with what is
    // left of the data.
    const ErrorCase cases[] = {
        {"non-string key",
         {0x81, 0x01, 0x02},
         "Invalid MessagePack data at position 2. Map keys must be strings."},
        {"map key that is a map",
         {0x81, 0x80},
         "Invalid MessagePack data at position 2. Map keys must be strings."},
        {"never used", {0xC1}, "Invalid MessagePack data at position 1."},
        {"ext 8", {0xC7}, "Invalid MessagePack data at position 1."},
        {"ext 16", {0x91, 0xC8, 0x00, 0x01, 0x01, 0x00}, "Invalid MessagePack data at position 2."},
        {"ext 32", {0xC9}, "Invalid MessagePack data at position 1."},
        {"fixext 1", {0xD4, 0x01, 0x00}, "Invalid MessagePack data at position 1."},
        {"fixext 16", {0xD8}, "Invalid MessagePack data at position 1."},
        {"uint 8",
         {0xCC},
         "Invalid MessagePack data. 8-bit integer value at position 1 is truncated."},
        {"uint 16",
         {0xCD, 0x01},
         "Invalid MessagePack data. 16-bit integer value at position 1 is truncated."},
        {"int 32",
         {0xD2, 0x01, 0x02, 0x03},
         "Invalid MessagePack data. 32-bit integer value at position 1 is truncated."},
        {"float 32",
         {0xCA, 0x00},
         "Invalid MessagePack data. 32-bit integer value at position 1 is truncated."},
        {"float 64",
         {0x91, 0xCB, 1, 2, 3, 4, 5, 6, 7},
         "Invalid MessagePack data. 64-bit integer value at position 2 is truncated."},
        {"str 8 length",
         {0xD9},
         "Invalid MessagePack data. 8-bit integer value at position 1 is truncated."},
        {"array 32 count",
         {0xDD, 0x00, 0x00},
         "Invalid MessagePack data. 32-bit integer value at position 1 is truncated."},
        {"fixstr text",
         {0xA3, 'a'},
         "Invalid MessagePack data. String of size 3 at position 1 is truncated."},
        {"str 16 text",
         {0xDA, 0x00, 0x05, 'a'},
         "Invalid MessagePack data. String of size 5 at position 3 is truncated."},
        {"key text",
         {0x81, 0xA5, 'a'},
         "Invalid MessagePack data. String of size 5 at position 2 is truncated."},
        {"key length",
         {0x81, 0xDA, 0x00},
         "Invalid MessagePack data. 16-bit integer value at position 2 is truncated."},
        {"key 32 length",
         {0x81, 0xDB, 0x00, 0x00, 0x00},
         "Invalid MessagePack data. 32-bit integer value at position 2 is truncated."},
        {"bin payload",
         {0xC4, 0x05, 0x01},
         "Invalid MessagePack data. Raw bytes of size 5 at position 2 are truncated."},
        {"bin 32 payload",
         {0xC6, 0xFF, 0xFF, 0xFF, 0xFF},
         "Invalid MessagePack data. Raw bytes of size 4294967295 at position 5 are truncated."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = Read(c.bytes);
        // Asserted rather than expected, because the checks below make sense only for a failed
        // read.
        ASSERT_FALSE(decoded.result.IsOk());
        EXPECT_EQ(decoded.result.GetErrorMessage(), c.message);
        // Only the message is left of what was read.
        EXPECT_EQ(decoded.result.value.Size(), 1u);
    }
}

TEST(MessagePackReaderTest, NestingIsLimited) {
    // One array of one element for each level but the last, then an empty array: exactly
    // kMaxNestingDepth containers, a byte each. This is the deepest input that is accepted.
    Bytes deepest(kMaxNestingDepth - 1, 0x91);
    deepest.push_back(0x90);
    const Decoded accepted = Read(deepest);
    ASSERT_TRUE(accepted.result.IsOk()) << accepted.result.GetErrorMessage();
    EXPECT_EQ(accepted.consumed, kMaxNestingDepth);

    // The position is that of the first container beyond the limit. Here each level takes one
    // byte, so it is the limit plus one.
    const std::string message = "Invalid MessagePack data at position " +
                                std::to_string(kMaxNestingDepth + 1) + ". " + kNestingLimitMessage +
                                ".";
    // One level more than the accepted input; the empty array at the end is the container that
    // goes too far.
    Bytes tooDeep(kMaxNestingDepth, 0x91);
    tooDeep.push_back(0x90);
    EXPECT_EQ(Read(tooDeep).result.GetErrorMessage(), message);

    // Deep enough that building, copying or destroying it recursively would exhaust the stack.
    const Decoded huge = Read(Bytes(100000, 0x91));
    ASSERT_FALSE(huge.result.IsOk());
    // The same message as for the input just one level too deep, so the position does not depend
    // on how much more nesting follows.
    EXPECT_EQ(huge.result.GetErrorMessage(), message);
    // The same through maps.
    Bytes maps;
    // Each level takes two bytes, the map header and an empty key. Container number
    // kMaxNestingDepth + 1 therefore starts at byte 2 * kMaxNestingDepth + 1, the position
    // expected below.
    for (int i = 0; i < 100000; ++i) {
        maps.insert(maps.end(), {0x81, 0xA0});
    }
    EXPECT_EQ(Read(maps).result.GetErrorMessage(), "Invalid MessagePack data at position " +
                                                       std::to_string(2 * kMaxNestingDepth + 1) +
                                                       ". " + kNestingLimitMessage + ".");
}

TEST(MessagePackReaderTest, Map32CountsBeyondThirtyOneBitsDoNotWrap) {
    // 2^31 + 1 entries: twice that wraps to 2 in 32 bits, which would close the map after one
    // entry and report success with bytes left over.
    const Decoded wrapped = Read({0xDF, 0x80, 0x00, 0x00, 0x01, 0xA1, 'a', 0x01, 0xA1, 'b', 0x02});
    ASSERT_FALSE(wrapped.result.IsOk());
    EXPECT_EQ(wrapped.result.GetErrorMessage(),
              "Invalid MessagePack data. Map of 2147483649 entries at position 1 does not fit in "
              "the data.");

    // The largest count that can be represented reads on until the data ends.
    const Decoded largest = Read({0xDF, 0x7F, 0xFF, 0xFF, 0xFF, 0xA1, 'a', 0x01, 0xA1, 'b', 0x02});
    // 0x7FFFFFFF entries are 4294967294 keys and values, which still fits in 32 bits. The data
    // then ends after the second entry, which is accepted as for any other container.
    ASSERT_TRUE(largest.result.IsOk());
    EXPECT_EQ(largest.result.value.Size(), 2u);
    EXPECT_EQ(largest.consumed, 11u);
}

TEST(MessagePackReaderTest, RecognisesContainerRoots) {
    // Only maps and arrays count as a match: texts and small integers are refused here although
    // ReadMessagePack decodes them as roots. 0x7B is the opening brace of a JSON object, which
    // must not be taken for MessagePack. A lone 0x81 matches without the entry it announces, so a
    // match does not promise that the data decodes.
    const struct {
        Bytes bytes;
        bool expected;
    } cases[] = {
        {{}, false},     {{0x7B}, false}, {{0x81}, true},  {{0x80}, true},
        {{0x9F}, true},  {{0xDC}, true},  {{0xDE}, true},  {{0xDF}, true},
        {{0xA1}, false}, {{0xDB}, false}, {{0xE0}, false},
    };
    for (const auto& c : cases) {
        // On failure the first byte is printed, or -1 for the empty input, which has no bytes[0]
        // to read. The -1 also makes the whole expression an int, so the byte is printed as a
        // number and not as a character.
        EXPECT_EQ(LooksLikeMessagePack(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
                  c.expected)
            << (c.bytes.empty() ? -1 : c.bytes[0]);
    }
}

}  // namespace
}  // namespace Ostrel
