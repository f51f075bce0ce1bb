/*
 * Checks how the parameters of a loot grant message are read and judged, with no host involved.
 * Text goes through a reader first: ReadLootGrantParameters for pushed messages,
 * ReadLoginMessageParameters for those of the login packet. The object that comes out is then put
 * to HasLootGrantFields and IsDismissedAtLogin. Expected objects are built by the same JSON
 * parser, so the comparisons are between values and not between spellings.
 */
#include "loot/loot_grant_message.h"

#include <gtest/gtest.h>

#include <string>

#include "binding/codecs/json_reader.h"

namespace Ostrel::Client::Loot {
namespace {

BindingProperty Json(const char* text) {
    BindingResult parsed = ParseJson(text);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
    // function has to return one.
    EXPECT_TRUE(parsed.IsOk()) << text;
    return parsed.value;
}

// The text goes in unparsed, so a test can hand over broken JSON as easily as good.
BindingProperty ListOfText(const std::string& text) {
    BindingProperty list;
    list.AppendElement().SetString(text);
    return list;
}

TEST(LootGrantMessageTest, ReadsObjectsAndListsHoldingJsonText) {
    BindingProperty object;
    std::string error;
    EXPECT_EQ(ReadLootGrantParameters(ListOfText(R"({"gameId":1,"lootName":"L","championId":7})"),
                                      object, error),
              LootGrantParameters::Object);
    EXPECT_EQ(object, Json(R"({"gameId":1,"lootName":"L","championId":7})"));
    EXPECT_EQ(error, "");

    // An object given directly is taken as it is, with no list or text around it.
    const BindingProperty direct = Json(R"({"gameId":2,"messageKey":"K"})");
    EXPECT_EQ(ReadLootGrantParameters(direct, object, error), LootGrantParameters::Object);
    EXPECT_EQ(object, direct);
}

TEST(LootGrantMessageTest, ReportsMalformedTextAndIgnoresOtherShapes) {
    // Filled beforehand, so that the check after the failed read shows the output object left
    // untouched by malformed text.
    BindingProperty object = Json(R"({"kept":true})");
    std::string error;
    EXPECT_EQ(ReadLootGrantParameters(ListOfText("{\"gameId\":"), object, error),
              LootGrantParameters::MalformedJson);
    EXPECT_NE(error.find("Error: "), std::string::npos) << error;
    EXPECT_EQ(object, Json(R"({"kept":true})"));

    BindingProperty number;
    number.SetSigned(4);
    BindingProperty emptyList;
    emptyList.MakeCollection();
    // In the third shape the first element is the number 4; the JSON text behind it is not looked
    // for. The last is a bare string outside any list.
    const BindingProperty ignored[] = {BindingProperty(), number, Json("[4,\"{}\"]"), emptyList,
                                       ListOfText("x")[0]};
    for (const BindingProperty& params : ignored) {
        EXPECT_EQ(ReadLootGrantParameters(params, object, error), LootGrantParameters::Ignored)
            << params.ToString();
    }
}

TEST(LootGrantMessageTest, LoginParametersFailLikeMalformedText) {
    // The second string is not JSON, yet the read succeeds: the first one alone is parsed.
    EXPECT_EQ(ReadLoginMessageParameters({R"({"gameId":3})", "ignored"}), Json(R"({"gameId":3})"));
    for (const std::vector<std::string>& params :
         {std::vector<std::string>{}, std::vector<std::string>{"not json"}}) {
        const BindingProperty value = ReadLoginMessageParameters(params);
        // A failure comes back as an object with an "error" text, which both predicates answer
        // with false.
        EXPECT_TRUE(value.FindMember("error").IsString());
        EXPECT_FALSE(HasLootGrantFields(value));
        EXPECT_FALSE(IsDismissedAtLogin(value));
    }
}

TEST(LootGrantMessageTest, RequiresTheGameAndALootNameOrKey) {
    struct Case {
        const char* object;
        bool complete;
        bool dismissed;
    };
    // The two answers are independent: GAME_LEAVER without a gameId is incomplete and still
    // dismissed, and the keys are compared with regard to case.
    const Case cases[] = {
        {R"({"gameId":1,"lootName":"L"})", true, false},
        {R"({"gameId":1,"messageKey":"GAME_LEAVER"})", true, true},
        {R"({"gameId":1,"messageKey":"UNOWNED_CHAMPION"})", true, true},
        {R"({"gameId":1,"messageKey":"CHAMPION_X"})", true, false},
        {R"({"gameId":1,"messageKey":"game_leaver"})", true, false},
        {R"({"messageKey":"GAME_LEAVER"})", false, true},
        {R"({"gameId":1})", false, false},
        {R"({"gameId":1,"championId":7})", false, false},
        {R"({"lootName":"L"})", false, false},
        {R"({"gameId":null,"lootName":null})", true, false},  // present, if empty
        {"[]", false, false},
    };
    for (const Case& c : cases) {
        const BindingProperty object = Json(c.object);
        EXPECT_EQ(HasLootGrantFields(object), c.complete) << c.object;
        EXPECT_EQ(IsDismissedAtLogin(object), c.dismissed) << c.object;
    }
}

}  // namespace
}  // namespace Ostrel::Client::Loot
