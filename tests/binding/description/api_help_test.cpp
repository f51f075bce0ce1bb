/*
 * Describes functions, types and events as a BindingProperty with one member for each of the three
 * sections. DescribeBindingApi takes either lists of descriptors or a whole registry, plus the
 * format as a number. In epytext a section maps each entry's name to its text; in the full format
 * it is a list of help records in name order. Those records are converted through the registry, so
 * they depend on the help types that Initialize registers. Separate tests cover the text helpers
 * for escaping, type names and quoted lists.
 */
#include "binding/description/api_help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/converters/composite_converters.h"
#include "binding/description/epytext.h"
#include "binding/types/binding_registry.h"
#include "tests/binding/value_makers.h"

namespace Ostrel {
namespace {

using namespace Testing;

// A has the higher number, so ordering by name and ordering by value give different results and
// the tests can tell them apart. The uint32_t base accounts for the size of 4 in the expected
// descriptions.
enum class Letter : uint32_t { A = 2, B = 1 };

// The size and offsets of these members depend on the standard library, so the expectations use
// sizeof and offsetof instead of fixed numbers.
struct Sample {
    std::string label;
    std::vector<int> numbers;
};

class ApiHelpTest : public testing::Test {
protected:
    void SetUp() override {
        registry_.Initialize();
        // Braces and a leading hyphen are placed in the descriptions of both types and of a field,
        // so the expected texts reveal which of them get escaped.
        registry_.RegisterType<Letter>("Letter")
            .AddEnumValue("B", 1)
            .AddEnumValue("A", 2, "second")
            .Description("Letters {ab}")
            .AddTag("x")
            .AddTag("y");
        registry_.RegisterType<Sample>("Sample")
            .Field("label", &Sample::label, "The {label}")
            .Field("numbers", &Sample::numbers)
            .Description("-A sample");
    }

    // A function with two parameters, one optional with a description, and a structure result.
    BindingFunctionDescriptor* FullFunction() {
        // The count of 2 sets up both parameters, which are then filled in by index.
        BindingFunctionDescriptor* function = registry_.RegisterFunction("Zeta", 2);
        function->parameters[0].name = "first";
        // A type reference holds the kind, the element kind and a descriptor. This one is a vector
        // of Sample structures, which epytext writes as list[L{Sample}].
        function->parameters[0].type = {BindingTypeKind::Vector, BindingTypeKind::Struct,
                                        registry_.FindType("Sample")};
        function->parameters[1].name = "second";
        function->parameters[1].description = "Maybe {it}";
        function->parameters[1].optional = 1;
        function->parameters[1].type = {BindingTypeKind::Map, BindingTypeKind::String, nullptr};
        // For a single structure the element kind is None, and the descriptor names the type
        // itself.
        function->result = {BindingTypeKind::Struct, BindingTypeKind::None,
                            registry_.FindType("Sample")};
        function->description = "Does it";
        function->help = "Really";
        function->tags = {"t1", "t2"};
        function->threadSafe = 1;
        // The flag appears in the output as the result type: "@async: L{Sample}" in epytext and
        // "Sample" in the full record. For a function without the flag the full record has ""
        // there.
        function->async = 1;
        return function;
    }

    static std::string Epytext(const BindingProperty& api, const char* section, const char* entry) {
        return api.FindMember(section).FindMember(entry).GetString();
    }

    BindingRegistry registry_;
};

TEST(EpytextTest, EscapesHyphensAndBraces) {
    // Braces are escaped wherever they stand, a hyphen only as the first character: "a-b" stays,
    // and "--" becomes "E{-}-". The escapes contain braces of their own, so the text has to be
    // handled in one pass; replacing one brace after the other would damage what was already
    // written.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-x {y}", "E{-}x E{lb}yE{rb}"},
        {"a-b", "a-b"},
        {"", ""},
        {"}{", "E{rb}E{lb}"},
        {"--", "E{-}-"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(EscapeEpytext(input), expected) << input;
    }
}

TEST(EpytextTest, NamesTypesByKind) {
    BindingRegistry registry;
    registry.RegisterType<Sample>("S");
    BindingTypeDescriptor* s = registry.FindType("S");
    using K = BindingTypeKind;
    // A vector or map wraps its element's name, while a struct or enum becomes a link to its
    // descriptor's registered name, here S although the C++ type is Sample. Without a descriptor a
    // struct falls back to the plain word "struct". None and the number 20 cast to a kind both
    // give an empty text.
    const std::vector<std::pair<BindingTypeReference, std::string>> cases = {
        {{K::Vector, K::Struct, s}, "list[L{S}]"},
        {{K::Map, K::String, nullptr}, "dict[string]"},
        {{K::Blob, K::None, nullptr}, "bytearray"},
        {{K::Vector, K::Blob, nullptr}, "list[bytearray]"},
        {{K::Int32, K::None, nullptr}, "int32"},
        {{K::Object, K::None, nullptr}, "object"},
        {{K::Callback, K::None, nullptr}, "callback"},
        {{K::Enum, K::None, s}, "L{S}"},
        {{K::Struct, K::None, nullptr}, "struct"},
        {{K::None, K::None, nullptr}, ""},
        {{static_cast<K>(20), K::None, nullptr}, ""},
    };
    for (const auto& [reference, expected] : cases) {
        EXPECT_EQ(EpytextName(reference), expected) << expected;
    }
}

TEST(EpytextTest, JoinsQuotedItems) {
    // The quote goes around each item and the separator only between items, so an empty list gives
    // "" and not a pair of quotes.
    EXPECT_EQ(JoinQuoted({"a", "b", "c"}, ", ", "'"), "'a', 'b', 'c'");
    EXPECT_EQ(JoinQuoted({"a"}, ",", ""), "a");
    EXPECT_EQ(JoinQuoted({}, ",", "\""), "");
}

TEST_F(ApiHelpTest, EpytextOfEveryKindOfEntry) {
    BindingFunctionDescriptor* full = FullFunction();
    // Has no texts, parameters, result or tags, so its epytext has nothing to say.
    BindingFunctionDescriptor* bare = registry_.RegisterFunction("Alpha", 0);
    BindingFunctionDescriptor* described = registry_.RegisterFunction("Beta", 1);
    described->description = "Only this";
    described->parameters[0].name = "p";
    described->parameters[0].type = {BindingTypeKind::Bool, BindingTypeKind::None, nullptr};
    BindingEventDescriptor* quiet = registry_.RegisterEvent("Quiet", registry_.FindType("Letter"));
    quiet->tags = {"e"};

    BindingProperty api;
    DescribeBindingApi(api, {full, bare, described},
                       {registry_.FindType("Letter"), registry_.FindType("Sample")},
                       {quiet, registry_.FindEvent("OnCallback")},
                       static_cast<uint32_t>(BindingHelpFormat::Epytext));

    // The description and the help are each followed by a blank line. The first parameter has no
    // description and gets only a @type line; the second gets a @param line as well, which also
    // carries the optional mark.
    EXPECT_EQ(Epytext(api, "functions", "Zeta"),
              "Does it\r\n\r\n"
              "Really\r\n\r\n"
              "@type first: list[L{Sample}]\r\n"
              "@param second: (optional) Maybe E{lb}itE{rb}\r\n"
              "@type second: dict[string]\r\n"
              "@rtype: L{Sample}\r\n"
              "@tags: t1,t2\r\n"
              "@threadsafe: true\r\n"
              "@async: L{Sample}\r\n");
    EXPECT_EQ(Epytext(api, "functions", "Alpha"), "");
    // An entry with nothing to say is still listed, as a string that is empty and not as an empty
    // value.
    EXPECT_TRUE(api.FindMember("functions").FindMember("Alpha").IsString());
    EXPECT_EQ(Epytext(api, "functions", "Beta"), "Only this\r\n\r\n@type p: bool\r\n");
    // Enums list their values by number; field and value descriptions are not escaped.
    EXPECT_EQ(Epytext(api, "types", "Letter"),
              "Letters E{lb}abE{rb}\r\n\r\n"
              "@cvar B: (1)\r\n"
              "@cvar A: (2) second\r\n"
              "@tags: x,y\r\n"
              "@size: 4\r\n");
    // A field without a description keeps its @ivar line with an empty text, where a parameter
    // would lose its @param line. Unlike the enum, the structure has no @size line.
    EXPECT_EQ(Epytext(api, "types", "Sample"),
              "E{-}A sample\r\n\r\n"
              "@ivar label: The {label}\r\n"
              "@type label: string\r\n"
              "@ivar numbers: \r\n"
              "@type numbers: list[int32]\r\n");
    // An event without a description still gets the line breaks that would follow one, whereas the
    // function Alpha gives no text at all.
    EXPECT_EQ(Epytext(api, "events", "Quiet"), "\r\n\r\n@tags: e\r\n");
    EXPECT_EQ(Epytext(api, "events", "OnCallback"),
              "Fired when a callback is invoked.\r\n\r\n@tags: $builtin\r\n");
}

TEST_F(ApiHelpTest, FullFormatGivesConvertedHelpRecordsInNameOrder) {
    BindingFunctionDescriptor* full = FullFunction();
    BindingFunctionDescriptor* bare = registry_.RegisterFunction("Alpha", 0);
    BindingProperty api;
    // Zeta is passed before Alpha and Sample before Letter, so the order checks below hold only if
    // the entries are sorted.
    DescribeBindingApi(
        api, {full, bare}, {registry_.FindType("Sample"), registry_.FindType("Letter")},
        {registry_.FindEvent("OnCallback")}, static_cast<uint32_t>(BindingHelpFormat::Full));

    // Expected form of a type in the full format. A single structure puts its name first and
    // leaves elementType empty, as in ("Sample", ""); a collection puts its kind first and the
    // element second, as in ("vector", "Sample").
    auto identifier = [](const char* name, const char* element) {
        return Object({{"name", String(name)}, {"elementType", String(element)}});
    };
    const BindingProperty& functions = api.FindMember("functions");
    ASSERT_EQ(functions.Size(), 2u);
    EXPECT_EQ(functions.GetElement(0).FindMember("name").GetString(), "Alpha");
    EXPECT_EQ(functions.GetElement(0).FindMember("returns"), identifier("", ""));
    EXPECT_EQ(functions.GetElement(0).FindMember("async").GetString(), "");
    // Texts appear unescaped here: "Maybe {it}" keeps the braces that epytext turns into E{lb} and
    // E{rb}.
    EXPECT_EQ(functions.GetElement(1),
              Object({
                  {"name", String("Zeta")},
                  {"nameSpace", String("")},
                  {"arguments", List({Object({{"name", String("first")},
                                              {"description", String("")},
                                              {"type", identifier("vector", "Sample")},
                                              {"optional", Bool(false)}}),
                                      Object({{"name", String("second")},
                                              {"description", String("Maybe {it}")},
                                              {"type", identifier("map", "string")},
                                              {"optional", Bool(true)}})})},
                  {"returns", identifier("Sample", "")},
                  {"description", String("Does it")},
                  {"help", String("Really")},
                  {"threadSafe", Bool(true)},
                  {"async", String("Sample")},
                  {"tags", List({String("t1"), String("t2")})},
              }));

    const BindingProperty& types = api.FindMember("types");
    ASSERT_EQ(types.Size(), 2u);
    const BindingProperty& letter = types.GetElement(0);
    EXPECT_EQ(letter.FindMember("name").GetString(), "Letter");
    EXPECT_EQ(letter.FindMember("size").GetUnsigned(), 4u);
    // An enum has no fields and a structure no values, yet both records carry both members, the
    // unused one as an empty list.
    EXPECT_EQ(letter.FindMember("fields"), List({}));
    // Values in name order here, unlike epytext.
    EXPECT_EQ(
        letter.FindMember("values"),
        List({Object(
                  {{"name", String("A")}, {"description", String("second")}, {"value", Signed(2)}}),
              Object({{"name", String("B")}, {"description", String("")}, {"value", Signed(1)}})}));
    const BindingProperty& sample = types.GetElement(1);
    EXPECT_EQ(sample.FindMember("size").GetUnsigned(), sizeof(Sample));
    EXPECT_EQ(sample.FindMember("fields").GetElement(1),
              Object({{"name", String("numbers")},
                      {"description", String("")},
                      {"offset", Unsigned(offsetof(Sample, numbers))},
                      {"type", identifier("vector", "int32")},
                      {"optional", Bool(false)}}));
    EXPECT_EQ(sample.FindMember("values"), List({}));

    EXPECT_EQ(api.FindMember("events"),
              List({Object({{"name", String("OnCallback")},
                            {"nameSpace", String("")},
                            {"type", identifier("BindingCallbackEvent", "")},
                            {"description", String("Fired when a callback is invoked.")},
                            {"tags", List({String("$builtin")})}})}));
}

TEST_F(ApiHelpTest, NothingToDescribeLeavesEmptyMembers) {
    // 1 is the full format, 2 is epytext and 3 is neither; all of them must give the same three
    // empty members.
    for (uint32_t format : {1u, 2u, 3u}) {
        SCOPED_TRACE(format);
        BindingProperty api;
        DescribeBindingApi(api, {}, {}, {}, format);
        ASSERT_TRUE(api.IsStructure());
        EXPECT_EQ(api.Size(), 3u);
        for (const char* member : {"functions", "types", "events"}) {
            EXPECT_TRUE(api.HasMember(member));
            EXPECT_TRUE(api.FindMember(member).IsEmpty());
        }
    }
    // An unknown format describes nothing even with entries.
    BindingProperty api;
    // The registry does hold the types from SetUp, so the empty member comes from the format
    // alone.
    DescribeBindingApi(api, registry_, 3);
    EXPECT_TRUE(api.FindMember("types").IsEmpty());
}

TEST(ApiHelpWithoutHelpTypesTest, EntriesThatCannotConvertLeaveEmptyElements) {
    BindingRegistry registry;  // never initialised: no help types
    registry.RegisterType<Sample>("Sample");
    BindingProperty api;
    DescribeBindingApi(api, registry, static_cast<uint32_t>(BindingHelpFormat::Full));
    const BindingProperty& types = api.FindMember("types");
    ASSERT_TRUE(types.IsCollection());
    // The entry keeps its place although its help record couldn't be converted, so the list is
    // still as long as the number of types described.
    ASSERT_EQ(types.Size(), 1u);
    EXPECT_TRUE(types.GetElement(0).IsEmpty());
}

TEST_F(ApiHelpTest, DescribesTheWholeRegistry) {
    BindingProperty api;
    DescribeBindingApi(api, registry_, static_cast<uint32_t>(BindingHelpFormat::Epytext));
    // The count includes the types that Initialize adds, such as BindingHelpFormat below, and not
    // only Letter and Sample.
    EXPECT_EQ(api.FindMember("types").Size(), registry_.GetTypes().size());
    EXPECT_EQ(Epytext(api, "types", "BindingHelpFormat"),
              "Help format for binding functions and types.\r\n\r\n"
              "@cvar Full: (1) Native help format\r\n"
              "@cvar Epytext: (2) Python epytext format\r\n"
              "@tags: $builtin,help\r\n"
              "@size: 4\r\n");
}

}  // namespace
}  // namespace Ostrel
