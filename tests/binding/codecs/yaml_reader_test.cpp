/*
 * Checks the YAML reader at two levels: ResolveYamlScalar on its own, which turns one scalar's
 * text, quoting and tag into a value, and ParseYaml, which builds a whole tree from a document.
 * Cases of one kind stand as rows of a table run in a loop, with a SCOPED_TRACE that names the
 * failing row. Error messages are compared with their wording and positions, so a change to either
 * in the reader shows here. The last tests feed documents whose nesting or aliases grow far beyond
 * their own size, and pin the limits that stop them.
 */
#include "binding/codecs/yaml_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "binding/codecs/internal/yaml_scalar.h"
#include "binding/value/binding_property.h"
#include "common/nesting_limit.h"
#include "tests/binding/value_makers.h"

namespace Ostrel {
namespace {

using namespace Testing;

// Parses without a zero byte guard; the test of the guard calls ParseYaml itself.
BindingResult Parse(const std::string& text) { return ParseYaml(text); }

// One scalar as the parser would hand it over. A null tag means that none was written, and a
// default-built expected value stands for an empty one.
struct ScalarCase {
    const char* text;
    bool quoted;
    const char* tag;
    BindingProperty expected;
};

// An untagged plain scalar is tried as a word, then as a number, and is text otherwise. Words
// match in three casings only: "null", "Null" and "NULL" are empty, "nULL" is text. A whole number
// that fits 64 bits becomes an integer however it is written, so "1.0" gives 1 and "1e3" gives
// 1000, while the float tag keeps "3" a Float. Quotes without a tag make text, but a tag outweighs
// them: a quoted "-5" with the int tag is the number -5.
TEST(YamlScalarTest, ResolvesByTableNumberAndTag) {
    const char* kInt = "tag:yaml.org,2002:int";
    const char* kFloat = "tag:yaml.org,2002:float";
    const char* kBool = "tag:yaml.org,2002:bool";
    const char* kStr = "tag:yaml.org,2002:str";
    const ScalarCase cases[] = {
        {"", false, nullptr, BindingProperty()},
        {"~", false, nullptr, BindingProperty()},
        {"null", false, nullptr, BindingProperty()},
        {"Null", false, nullptr, BindingProperty()},
        {"NULL", false, nullptr, BindingProperty()},
        {"nULL", false, nullptr, String("nULL")},
        {"1", false, nullptr, Unsigned(1)},
        {"1.0", false, nullptr, Unsigned(1)},
        {"1e3", false, nullptr, Unsigned(1000)},
        {"-2", false, nullptr, Signed(-2)},
        {"-0", false, nullptr, Unsigned(0)},
        {"0.5", false, nullptr, Float(0.5)},
        {"-9223372036854775808", false, nullptr, Signed(INT64_MIN)},
        {"0x10", false, nullptr, Unsigned(16)},
        // Whole numbers no 64-bit integer holds stay floats.
        {"1e20", false, nullptr, Float(1e20)},
        {"18446744073709551616", false, nullptr, Float(18446744073709551616.0)},
        {"-1e19", false, nullptr, Float(-1e19)},
        {"-1e300", false, nullptr, Float(-1e300)},
        {"inf", false, nullptr, String("inf")},
        {"1e999", false, nullptr, String("1e999")},
        {"-1e999", false, nullptr, String("-1e999")},
        {"1.5x", false, nullptr, String("1.5x")},
        {"yes", false, nullptr, Bool(1)},
        {"ON", false, nullptr, Bool(1)},
        {"y", false, nullptr, Bool(1)},
        {"Off", false, nullptr, Bool(0)},
        {"N", false, nullptr, Bool(0)},
        {"FALSE", false, nullptr, Bool(0)},
        {"yEs", false, nullptr, String("yEs")},
        {"-3", true, nullptr, String("-3")},
        {"yes", true, nullptr, String("yes")},
        {"", true, nullptr, String("")},
        {"12", false, kStr, String("12")},
        {"12", false, kInt, Unsigned(12)},
        {"0x1F", false, kInt, Unsigned(31)},
        {"-5", true, kInt, Signed(-5)},
        {"2.5", false, kFloat, Float(2.5)},
        {"3", false, kFloat, Float(3)},
        {"yes", false, kBool, Bool(1)},
        {"off", false, kBool, Bool(0)},
        {"maybe", false, kBool, BindingProperty()},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.quoted ? " quoted" : "") + " " +
                     (c.tag != nullptr ? c.tag : ""));
        BindingResult status;
        BindingProperty target;
        // The target starts with a value, so a row that expects an empty result passes only if the
        // call clears what was there.
        target.SetString("previous");
        // strlen cannot count past a zero byte, so scalars holding one are tested apart, with
        // their lengths written out.
        ResolveYamlScalar(status, target, c.tag, c.text, static_cast<uint32_t>(std::strlen(c.text)),
                          c.quoted);
        ASSERT_TRUE(status.IsOk()) << status.GetErrorMessage();
        // The type is compared by itself as well, so a row holds apart Unsigned, Signed and Float
        // whatever equality makes of equal numbers.
        EXPECT_EQ(target.GetType(), c.expected.GetType());
        EXPECT_EQ(target, c.expected);
    }
}

// NaN does not fit the table above, since it compares unequal to itself; it is checked by type and
// isnan instead.
TEST(YamlScalarTest, NanIsAFloatAndZeroBytesAreText) {
    BindingResult status;
    BindingProperty target;
    ResolveYamlScalar(status, target, nullptr, "nan", 3, false);
    ASSERT_EQ(target.GetType(), BindingPropertyType::Float);
    EXPECT_TRUE(std::isnan(target.GetDouble()));

    // "1\0" and "yes\0x" are neither numbers nor words of the tables.
    ResolveYamlScalar(status, target, nullptr, "1\0", 2, false);
    EXPECT_EQ(target.GetType(), BindingPropertyType::String);
    // The length of 5 counts the zero and the x behind it. Read as a C string the text would be
    // "yes" and resolve to Bool(1).
    ResolveYamlScalar(status, target, nullptr, "yes\0x", 5, false);
    EXPECT_EQ(target.GetType(), BindingPropertyType::String);
}

// A tag turns what would otherwise fall back to another type into an error. Untagged,
// 18446744073709551616 (2^64, one more than uint64_t holds) becomes a Float and 1e999 stays text;
// with the int and float tags both are out of range. A leading minus decides which type the
// message names: "abc" fails as uint64_t, "-abc" as int64_t. These messages carry no position, as
// the resolver is given none.
TEST(YamlScalarTest, TagConversionErrors) {
    const struct {
        const char* tag;
        const char* text;
        const char* message;
    } cases[] = {
        {"tag:yaml.org,2002:int", "abc",
         "Value abc for 'yaml' of type uint64_t is in an incorrect format"},
        {"tag:yaml.org,2002:int", "-abc",
         "Value -abc for 'yaml' of type int64_t is in an incorrect format"},
        {"tag:yaml.org,2002:int", "18446744073709551616",
         "Value 18446744073709551616 for 'yaml' of type uint64_t is out of range"},
        {"tag:yaml.org,2002:float", "1e999",
         "Value 1e999 for 'yaml' of type double is out of range"},
        {"!custom", "x", "Unsupported YAML tag '!custom'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        BindingResult status;
        BindingProperty target;
        ResolveYamlScalar(status, target, c.tag, c.text, static_cast<uint32_t>(std::strlen(c.text)),
                          false);
        ASSERT_FALSE(status.IsOk());
        EXPECT_EQ(status.GetErrorMessage(), c.message);
    }
}

// A text with no document in it, such as an empty one or a lone comment, gives the same empty
// value as a document whose root is null. None of them is an error.
TEST(YamlReaderTest, EmptyDocumentsGiveAnEmptyValue) {
    for (const char* text : {"", "~", "null", "---\n", "--- ~\n...\n", "# only a comment\n"}) {
        SCOPED_TRACE(text);
        const BindingResult result = Parse(text);
        ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
        EXPECT_TRUE(result.value.IsEmpty());
    }
}

TEST(YamlReaderTest, BuildsMappingsAndSequences) {
    const BindingResult result = Parse(
        "k1: 1\n"
        "k2: yes\n"
        "k3: \"yes\"\n"
        "k4: 2.5\n"
        "1: number key stays text\n"
        "\"\": empty key\n"
        "list:\n"
        "  - -3\n"
        "  - '-3'\n"
        "  - [a, {b: ~}]\n"
        "  -\n"
        "text: |\n"
        "  line\n");
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    const BindingProperty& root = result.value;
    EXPECT_EQ(root.FindMember("k1"), Unsigned(1));
    EXPECT_EQ(root.FindMember("k2"), Bool(1));
    EXPECT_EQ(root.FindMember("k3"), String("yes"));
    EXPECT_EQ(root.FindMember("k4"), Float(2.5));
    // Keys are not resolved as values are: the plain 1 stays the text "1", while the 1 after k1
    // becomes a number.
    EXPECT_EQ(root.FindMember("1"), String("number key stays text"));
    EXPECT_EQ(root.FindMember(""), String("empty key"));
    // A literal block keeps its one final line break.
    EXPECT_EQ(root.FindMember("text"), String("line\n"));
    const BindingProperty& list = root.FindMember("list");
    // The dash with nothing after it still makes an element, which is why there are four and the
    // last one is empty.
    ASSERT_EQ(list.Size(), 4u);
    EXPECT_EQ(list.GetElement(0), Signed(-3));
    EXPECT_EQ(list.GetElement(1), String("-3"));
    EXPECT_EQ(list.GetElement(2).GetElement(0), String("a"));
    // The value of b is null, so the test asks whether the member exists; a null value does not
    // drop its key.
    EXPECT_TRUE(list.GetElement(2).GetElement(1).HasMember("b"));
    EXPECT_TRUE(list.GetElement(3).IsEmpty());
    // k1 to k4, "1", the empty key, list and text make eight.
    EXPECT_EQ(root.Size(), 8u);
}

// A document and the whole message its parse must fail with, position included.
struct ErrorCase {
    const char* text;
    const char* message;
};

// A key repeated within one mapping is refused, however it is spelled: a second value would
// either merge into the first or replace it, and an anchor inside the first would then resolve
// to whatever the second put at its path.
TEST(YamlReaderTest, RepeatedKeysAreRefused) {
    const ErrorCase cases[] = {
        {"m: {x: 1}\nm: {y: 2}\n", "Duplicate mapping key \"m\". At line: 2 col: 1"},
        {"s: [1]\ns: [2]\n", "Duplicate mapping key \"s\". At line: 2 col: 1"},
        {"r: {x: 1}\nr: 5\n", "Duplicate mapping key \"r\". At line: 2 col: 1"},
        {"a: 1\n'a': 2\n", "Duplicate mapping key \"a\". At line: 2 col: 1"},
        {"{a: 1, b: 2, a: 3}", "Duplicate mapping key \"a\". At line: 1 col: 14"},
        {"- x: 1\n  y: 2\n  x: 3\n", "Duplicate mapping key \"x\". At line: 3 col: 3"},
        // An anchor under the first value would lead into the second one's member.
        {"a: [&x {b: 1}]\na: 5\na: [{never_anchored: 1}]\nc: *x\n",
         "Duplicate mapping key \"a\". At line: 2 col: 1"},
        // Through an alias to a key, and to a string value.
        {"&k keyed: 1\n*k : 2\n", "Duplicate mapping key \"keyed\". At line: 2 col: 1"},
        {"t: &v b\nb: 1\n*v : 2\n", "Duplicate mapping key \"b\". At line: 3 col: 1"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        const BindingResult result = Parse(c.text);
        ASSERT_FALSE(result.IsOk());
        EXPECT_EQ(result.GetErrorMessage(), c.message);
    }

    // One key in different mappings is not repeated.
    const BindingResult apart = Parse("a: {x: 1}\nb: {x: 2, a: 3}\nx: [{x: 1}, {x: 2}]\n");
    ASSERT_TRUE(apart.IsOk()) << apart.GetErrorMessage();
    // Repeats are looked for within one mapping only: b may hold an x of its own and an a, though
    // the root has a key a too.
    EXPECT_EQ(apart.value.FindMember("b").FindMember("x"), Unsigned(2));
    EXPECT_EQ(apart.value.FindMember("x").GetElement(1).FindMember("x"), Unsigned(2));
}

TEST(YamlReaderTest, AliasesCopyTheAnchoredNode) {
    const BindingResult result = Parse(
        "base: &b {name: x, list: [1, 2]}\n"
        "copy: *b\n"
        "seq: &s [*b, 3]\n"
        "seqCopy: *s\n"
        "scalar: &n 42\n"
        "again: *n\n"
        "&k keyed: 1\n"
        "keyText: *k\n"
        "inner: {*k : via alias key}\n");
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    const BindingProperty& root = result.value;
    EXPECT_EQ(root.FindMember("copy"), root.FindMember("base"));
    EXPECT_EQ(root.FindMember("copy").FindMember("list").Size(), 2u);
    // The sequence anchored as s itself holds a copy of base, so copying it takes an already
    // expanded alias along.
    EXPECT_EQ(root.FindMember("seqCopy"), root.FindMember("seq"));
    EXPECT_EQ(root.FindMember("seq").GetElement(0), root.FindMember("base"));
    EXPECT_EQ(root.FindMember("again"), Unsigned(42));
    // An anchor on a key stands for the key's text. Used as a value, *k gives "keyed"; used as a
    // key in the inner mapping, it names the member keyed.
    EXPECT_EQ(root.FindMember("keyText"), String("keyed"));
    EXPECT_EQ(root.FindMember("inner").FindMember("keyed"), String("via alias key"));

    // Copies are independent of the node they came from.
    BindingResult copy = result;
    // A changed name under copy must not reach base, which it would if an alias shared the node
    // instead of copying it.
    copy.value["copy"]["name"].SetString("changed");
    EXPECT_EQ(copy.value.FindMember("base").FindMember("name"), String("x"));
}

TEST(YamlReaderTest, AliasInAMemberOfTheAnchorsParentCopiesIt) {
    // The anchored node lies inside a sibling member of the alias.
    const BindingResult result = Parse(
        "a:\n"
        "  b: &x {c: 1}\n"
        "  d: *x\n");
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    BindingProperty expected;
    expected["c"].SetUnsigned(1);
    EXPECT_EQ(result.value.FindMember("a").FindMember("d"), expected);

    // Replacing the member that holds the anchor needs a repeated key, which is refused.
    const BindingResult replacing = Parse("a:\n  b: &x {c: 1}\na: *x\n");
    ASSERT_FALSE(replacing.IsOk());
    EXPECT_EQ(replacing.GetErrorMessage(), "Duplicate mapping key \"a\". At line: 3 col: 1");
}

TEST(YamlReaderTest, ReportsErrorsWithTheirPosition) {
    const ErrorCase cases[] = {
        {"a: *x\nb: &x 1\n", "Undefined alias encountered: \"x\". At line: 1 col: 4"},
        {"a: &x\n  b: *x\n", "Cannot deserialize cyclic aliases. Alias \"x\". At line: 2 col: 6"},
        {"- &x [1, *x]\n", "Cannot deserialize cyclic aliases. Alias \"x\". At line: 1 col: 10"},
        {"--- 1\n--- 2\n", "Multi-document YAML is not supported."},
        {"a: 1\n? {b: 1}\n: 2\n", "Unexpected start of mapping. At line: 2 col: 3"},
        {"? [a]\n: 2\n", "Unexpected start of sequence. At line: 1 col: 3"},
        {"!!int 1: 2\n",
         "Invalid mapping key. Only string scalar keys are allowed. At line: 1 col: 1"},
        {"x: &m {a: 1}\n*m : 2\n",
         "Invalid mapping key. Only string scalar keys are allowed. At line: 2 col: 1"},
        {"a: &x 1\nb: &x 2\n", "Duplicate occurrence of anchor \"x\". At line: 2 col: 4"},
        {"&x a: &x 1\n", "Duplicate occurrence of anchor \"x\". At line: 1 col: 7"},
        {"v: !!int word\n", "Value word for 'yaml' of type uint64_t is in an incorrect format"},
        {"v: !thing 1\n", "Unsupported YAML tag '!thing'."},
        {"[1, 2", "YAML parser error: did not find expected ',' or ']'. At line: 1 col: 0"},
        {"a: 1\n b: 2\n",
         "YAML parser error: mapping values are not allowed in this context. "
         "At line: 1 col: 2"},
        {"\"abc", "YAML parser error: found unexpected end of stream. At line: 0 col: 4"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        const BindingResult result = Parse(c.text);
        ASSERT_FALSE(result.IsOk());
        EXPECT_EQ(result.GetErrorMessage(), c.message);
        // The value of a failed result has Size 1 in each row, so it does not tell how many nodes
        // were read before the error.
        EXPECT_EQ(result.value.Size(), 1u);
    }
}

// A reader of what a caller sent refuses texts that the cut would turn into others.
TEST(YamlReaderTest, AGuardRefusesScalarsHoldingAZero) {
    // The doubled backslash puts the YAML escape \0 into the document, not a raw zero; the zero
    // appears only once the double-quoted scalar is unescaped. Keys are checked like values. The
    // position is where the node begins, tag included: the third row gives col 9, where !!int
    // starts, not the quote.
    const ErrorCase refused[] = {
        {"- \"CHEST_generic\\0x\"\n", "A scalar holds a zero byte. At line: 1 col: 3"},
        {"\"k\\0ey\": 1\n", "A scalar holds a zero byte. At line: 1 col: 1"},
        {"repeat: !!int \"5\\0junk\"\n", "A scalar holds a zero byte. At line: 1 col: 9"},
    };
    for (const ErrorCase& c : refused) {
        SCOPED_TRACE(c.text);
        // A new guard for each row, so that tripped can only come from this parse.
        ZeroByteGuard guard;
        const BindingResult result = ParseYaml(c.text, &guard);
        ASSERT_FALSE(result.IsOk());
        EXPECT_EQ(result.GetErrorMessage(), c.message);
        EXPECT_TRUE(guard.tripped);
    }
    // The flag tells the guard's refusal from other failures: this parse fails over the missing
    // bracket and leaves tripped false.
    ZeroByteGuard guard;
    EXPECT_FALSE(ParseYaml("[1, 2", &guard).IsOk());
    EXPECT_FALSE(guard.tripped);
}

TEST(YamlReaderTest, AliasIntoAMappingItReopensIsRefused) {
    // Reopening the mapping anchored as x and copying x into it would copy the mapping into
    // itself; the repeated key is refused before any alias is read.
    const BindingResult result = Parse(
        "a: &x\n"
        "  b: 1\n"
        "a:\n"
        "  c: *x\n");
    ASSERT_FALSE(result.IsOk());
    EXPECT_EQ(result.GetErrorMessage(), "Duplicate mapping key \"a\". At line: 3 col: 1");

    const BindingResult inSequence = Parse(
        "a: &x [1]\n"
        "a: [*x]\n");
    ASSERT_FALSE(inSequence.IsOk());
    EXPECT_EQ(inSequence.GetErrorMessage(), "Duplicate mapping key \"a\". At line: 2 col: 1");
}

std::string Repeat(const std::string& part, uint32_t times) {
    std::string text;
    for (uint32_t i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

// Exactly kMaxNestingDepth levels are accepted and one more is refused. The error points at the
// bracket that goes over, and since each bracket takes one column, that is col kMaxNestingDepth +
// 1.
TEST(YamlReaderTest, NestingIsLimited) {
    const BindingResult deepest =
        Parse(Repeat("[", kMaxNestingDepth) + Repeat("]", kMaxNestingDepth));
    ASSERT_TRUE(deepest.IsOk()) << deepest.GetErrorMessage();

    const std::string message = std::string(kNestingLimitMessage) +
                                ". At line: 1 col: " + std::to_string(kMaxNestingDepth + 1);
    EXPECT_EQ(Parse(Repeat("[", kMaxNestingDepth + 1) + Repeat("]", kMaxNestingDepth + 1))
                  .GetErrorMessage(),
              message);
    // Deep enough that recursive copying or destroying would exhaust the stack.
    EXPECT_EQ(Parse(Repeat("[", 100000)).GetErrorMessage(), message);
    // Each "{a: " is four characters long, so the first mapping over the limit starts at col 4 *
    // kMaxNestingDepth + 1. The brackets are never closed, so getting this message and not one
    // about a missing bracket shows that reading stops at the limit.
    EXPECT_EQ(Parse(Repeat("{a: ", 100000)).GetErrorMessage(),
              std::string(kNestingLimitMessage) +
                  ". At line: 1 col: " + std::to_string(4 * kMaxNestingDepth + 1));
}

TEST(YamlReaderTest, AliasCopiesAreHeldToTheNestingLimit) {
    // 200 levels anchored, copied at a depth of 100: 300 levels in all.
    const std::string deep = Repeat("[", 200) + Repeat("]", 200);
    // The root mapping is one level, the 99 brackets make it 100 and the copy adds its 200. The
    // alias stands behind "b: " and 99 brackets, hence col 103. The passing case below has 1 + 54
    // + 200 = 255 levels.
    const BindingResult result =
        Parse("a: &d " + deep + "\nb: " + Repeat("[", 99) + "*d" + Repeat("]", 99) + "\n");
    ASSERT_FALSE(result.IsOk());
    EXPECT_EQ(result.GetErrorMessage(),
              std::string(kNestingLimitMessage) + ". At line: 2 col: 103");

    // Within the limit the copy is made.
    EXPECT_TRUE(
        Parse("a: &d " + deep + "\nb: " + Repeat("[", 54) + "*d" + Repeat("]", 54) + "\n").IsOk());
}

TEST(YamlReaderTest, AliasExpansionIsBounded) {
    // Each level holds ten aliases of the one before: 10^9 values from a few hundred bytes.
    std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    // A sequence counts as a value along with its elements, so a0 has 11 values. Each further
    // level has ten copies and itself: a1 has 111, a2 1,111 and a3 11,111.
    for (int level = 1; level <= 9; ++level) {
        const std::string previous = "*a" + std::to_string(level - 1);
        text += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i) {
            text += (i == 0 ? "" : ", ") + previous;
        }
        text += "]\n";
    }
    // Keeps the premise honest: the document has to stay tiny for its expansion to be the reader's
    // concern.
    ASSERT_LT(text.size(), 600u);
    const BindingResult result = Parse(text);
    ASSERT_FALSE(result.IsOk());
    // a1 to a3 add 12,330 values, so the eighth copy of a3 (11,111 values each) passes the bound.
    EXPECT_EQ(result.GetErrorMessage(),
              "Aliases expand to more than 100000 values. Alias \"a3\". At line: 5 col: 45");

    // Fewer levels stay within the bound.
    EXPECT_TRUE(Parse(text.substr(0, text.find("a4:"))).IsOk());
}

// A thousand aliases to one scalar stay far below the bound on values, so text needs a bound of
// its own. At 65,536 bytes a copy, 256 copies make 16,777,216 bytes exactly, and any further one
// is too many.
TEST(YamlReaderTest, AliasedTextIsBounded) {
    // 1,000 copies of a 64 KB text: 64 MB from a document of 70 KB.
    const std::string text = std::string(64 * 1024, 't');
    const std::string list = "[" + Repeat("*s, ", 999) + "*s]";
    // The second document anchors the text on a key instead of a value. It uses the explicit "? "
    // form because YAML limits a key written without it to 1024 characters.
    for (const std::string& document :
         {"a: &s " + text + "\nb: " + list + "\n", "? &s " + text + "\n: 1\nb: " + list + "\n"}) {
        const BindingResult result = Parse(document);
        ASSERT_FALSE(result.IsOk());
        // rfind with position 0 checks that the message starts with this text. What follows is
        // left open because the two documents fail on different lines.
        EXPECT_EQ(
            result.GetErrorMessage().rfind(
                "Aliases expand to more than 16777216 bytes of text. Alias \"s\". At line: ", 0),
            0u)
            << result.GetErrorMessage();
    }
}

TEST(YamlReaderTest, AnchorsBelowALongKeyDoNotEachKeepTheKey) {
    // 20,000 anchors under a 256 KB key: a copy of the key per anchor would need 5 GB.
    std::string text = "? " + std::string(256 * 1024, 'k') + "\n:\n";
    // Each element has an anchor of its own, and all of them lie under the one long key.
    for (int i = 0; i < 20000; ++i) {
        text += "  - &a" + std::to_string(i) + " " + std::to_string(i) + "\n";
    }
    text += "last: *a19999\n";
    const BindingResult result = Parse(text);
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    // Memory use is not measured; the test only shows that the parse completes and that the last
    // of the anchors still leads to its element.
    EXPECT_EQ(result.value.FindMember("last"), Unsigned(19999));
}

}  // namespace
}  // namespace Ostrel
