/*
 * Checks the two steps that turn an inventory token's decoded claims into a set of owned logo ids:
 * reading one item, and collecting a whole group. The helpers build JSON text and send it through
 * the platform's parser, so the functions under test get elements as the parser yields them. The
 * tables pair each input with its exact outcome: an id or nothing for a single item, a status and
 * an emptied set for a whole document. A bad item drops out alone, while a bad or absent container
 * names the level that failed.
 */
#include "loot/tournament_logo_claims.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace Ostrel::Client::Loot {
namespace {

using ::testing::UnorderedElementsAre;

// Puts the text into an object under one key and takes that member back out, so a case may be a
// bare string, an array or null as well as an object.
Platform::JsonElement Element(const std::string& text) {
    return Platform::ParseJsonObject("{\"e\":" + text + "}").Find("e")[0];
}

// Both arguments are raw JSON, quotes included: a quoted 12 makes a text name and a bare 12 makes
// a number, which the cases must tell apart.
std::string Logo(const std::string& type, const std::string& name) {
    return "{\"inventoryType\":" + type + ",\"payload\":{\"rewardSpec\":{\"name\":" + name + "}}}";
}

TEST(TournamentLogoClaimsTest, ParsesOnlyWellFormedLogos) {
    struct Case {
        std::string element;
        std::optional<int32_t> id;
    };
    const Case cases[] = {
        {Logo("\"TOURNAMENT_LOGO\"", "\"12\""), 12},
        {Logo("\"TOURNAMENT_LOGO\"", "\"0\""), 0},
        {Logo("\"TOURNAMENT_LOGO\"", "\"2147483647\""), 2147483647},
        {Logo("\"TOURNAMENT_LOGO\"", "\"2147483648\""), std::nullopt},  // past 32 bits
        {Logo("\"TOURNAMENT_LOGO\"", "\"99999999999999999999\""), std::nullopt},
        {Logo("\"TOURNAMENT_LOGO\"", "\"\""), std::nullopt},  // digits, but no number
        {Logo("\"TOURNAMENT_LOGO\"", "\"12a\""), std::nullopt},
        {Logo("\"TOURNAMENT_LOGO\"", "\"-1\""), std::nullopt},
        {Logo("\"TOURNAMENT_LOGO\"", "12"), std::nullopt},  // a number, not a text
        {Logo("\"TOURNAMENT_LOGO\"", "null"), std::nullopt},
        {Logo("\"EMOTE\"", "\"12\""), std::nullopt},
        {Logo("\"tournament_logo\"", "\"12\""), std::nullopt},
        {Logo("7", "\"12\""), std::nullopt},
        {Logo("null", "\"12\""), std::nullopt},
        {"{\"inventoryType\":\"TOURNAMENT_LOGO\"}", std::nullopt},
        {"{\"inventoryType\":\"TOURNAMENT_LOGO\",\"payload\":null}", std::nullopt},
        {"{\"inventoryType\":\"TOURNAMENT_LOGO\",\"payload\":[]}", std::nullopt},
        {"{\"inventoryType\":\"TOURNAMENT_LOGO\",\"payload\":{\"rewardSpec\":\"12\"}}",
         std::nullopt},
        {"{\"inventoryType\":\"TOURNAMENT_LOGO\",\"payload\":{\"rewardSpec\":{}}}", std::nullopt},
        {"\"12\"", std::nullopt},
        {"[]", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case& c : cases) {
        // The optional is compared whole, so the "0" case must yield a present zero, not an absent
        // id.
        EXPECT_EQ(ParseTournamentLogo(Element(c.element)), c.id) << c.element;
    }
}

TEST(TournamentLogoClaimsTest, CollectsTheGroupAndSkipsBadElements) {
    // 99 appears in no claim, so its absence at the end shows that collecting replaces the
    // contents instead of adding to them.
    std::unordered_set<int32_t> logos{99};
    const std::string claims =
        "{\"items\":{\"TOURNAMENT_LOGO\":[" + Logo("\"TOURNAMENT_LOGO\"", "\"12\"") + "," +
        Logo("\"TOURNAMENT_LOGO\"", "\"12\"") + "," + Logo("\"EMOTE\"", "\"13\"") + "," +
        Logo("\"TOURNAMENT_LOGO\"", "\"12a\"") + ",7,null," +
        Logo("\"TOURNAMENT_LOGO\"", "\"40\"") + "]},\"sub\":\"x\"}";
    // The two 12s merge in the set, and 40, placed after the bad elements, shows that skipping one
    // does not end the loop or spoil the Loaded status.
    EXPECT_EQ(CollectTournamentLogos(Platform::ParseJsonObject(claims), logos),
              TournamentLogoClaims::Loaded);
    EXPECT_THAT(logos, UnorderedElementsAre(12, 40));
}

TEST(TournamentLogoClaimsTest, MissingOrMistypedGroupsEmptyTheSet) {
    struct Case {
        std::string claims;
        TournamentLogoClaims status;
    };
    const Case cases[] = {
        {"{}", TournamentLogoClaims::MissingItems},
        {"{\"items\":null}", TournamentLogoClaims::MissingItems},
        {"{\"items\":[]}", TournamentLogoClaims::MissingItems},
        {"{\"items\":\"TOURNAMENT_LOGO\"}", TournamentLogoClaims::MissingItems},
        {"{\"error\":null}", TournamentLogoClaims::MissingItems},  // an unreadable token
        {"{\"items\":{}}", TournamentLogoClaims::MissingGroup},
        {"{\"items\":{\"TOURNAMENT_LOGO\":null}}", TournamentLogoClaims::MissingGroup},
        {"{\"items\":{\"TOURNAMENT_LOGO\":{}}}", TournamentLogoClaims::MissingGroup},
        {"{\"items\":{\"EMOTE\":[]}}", TournamentLogoClaims::MissingGroup},
        {"{\"items\":{\"TOURNAMENT_LOGO\":[]}}", TournamentLogoClaims::Loaded},
    };
    for (const Case& c : cases) {
        // Filled anew for each case, so the emptiness check cannot pass on an earlier case's
        // clearing. Even a Loaded empty array must drop 12 and 40.
        std::unordered_set<int32_t> logos{12, 40};
        EXPECT_EQ(CollectTournamentLogos(Platform::ParseJsonObject(c.claims), logos), c.status)
            << c.claims;
        EXPECT_TRUE(logos.empty()) << c.claims;
    }
}

}  // namespace
}  // namespace Ostrel::Client::Loot
