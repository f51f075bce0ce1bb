/*
 * Checks how a loot item gets its ownership status, redeemable status, parent champion, text and
 * pictures from the player's collections. The fixture holds small hand-made collections; Apply
 * builds one item, runs the ownership update against them and returns the result, which the table
 * tests compare row by row. Two tests need no collections and pin the order in which the
 * redeemable rules and the ownership flags are tried. The last test calls the picture functions
 * directly and shows which source wins: loot name, asset or game data.
 */
#include "loot/ownership_rules.h"

#include <gtest/gtest.h>

namespace Ostrel::Client::Loot {
namespace {

using Api::ItemOwnershipStatus;
using Api::PlayerLoot;
using Api::RedeemableStatus;

// The flags stand in the order free, owned, rented, as the OwnershipStatusOf test below shows.
// Swapping the first two still compiles but turns an owned entry into a free one.
Api::CollectionsOwnership Owned() { return {false, true, {false}}; }
Api::CollectionsOwnership Rented() { return {false, false, {true}}; }
Api::CollectionsOwnership Free() { return {true, false, {false}}; }
Api::CollectionsOwnership NotOwned() { return {}; }

// Champion 12 is not owned, 40 is; their base skins are 12000 and 40000.
class OwnershipRulesTest : public ::testing::Test {
protected:
    // The tables rely on entries that exist in one map and not in another: icon 4 has a picture
    // but is not owned, and emotes 51 and 52 have an ownership entry but no name or image. Emote
    // 52 carries the cast value 9, which is expected to count as OWNED.
    OwnershipRulesTest() {
        champions[12] = {12, NotOwned()};
        champions[40] = {40, Owned()};
        skins[12000] = {12, 12000, "Twelve", NotOwned(), "/s12.jpg", "/t12.jpg"};
        skins[12004] = {12, 12004, "Twelve Four", Free(), "/s12_4.jpg", "/t12_4.jpg"};
        skins[40000] = {40, 40000, "Forty", Owned(), "/s40.jpg", "/t40.jpg"};
        skins[40001] = {40, 40001, "Forty One", Rented(), "/s40_1.jpg", "/t40_1.jpg"};
        wards[7] = {7, "Ward", Owned(), "/ward.png", "/ward_shadow.png"};
        emotes[50] = {50, Api::InventoryOwnership::RENTED};
        emotes[51] = {51, Api::InventoryOwnership::F2P};
        emotes[52] = {52, static_cast<Api::InventoryOwnership>(9)};
        summonerEmotes[50] = {50, "Wave", "/wave.png", "waves"};
        icons = {3};
        iconPaths = {{3, "/icon3.png"}, {4, "/icon4.png"}};
        logos = {9};
        // The items in the ownership tables do not match this entry, so they show the default icon
        // paths; the picture test uses it by setting the loot id to CHEST_x.
        gameData.push_back({"CHEST_x", "Chest", "", "/chest.png", "", "", 0, 0, false, {}, {}});
    }

    // Built anew for each Apply, so a test that edits the maps midway sees the edit in its next
    // call.
    OwnershipSources Sources() const {
        return {champions, skins, wards, emotes, icons, logos, iconPaths, summonerEmotes, gameData};
    }

    PlayerLoot Apply(const std::string& type, int32_t storeItemId, const std::string& refId = "",
                     const std::string& lootName = "LOOT") const {
        PlayerLoot loot;
        loot.type = type;
        loot.storeItemId = storeItemId;
        loot.refId = refId;
        loot.lootName = lootName;
        // The id must be set before the ownership update, because the picture lookup compares it
        // with the ids in the game data.
        loot.UpdateLootId();
        UpdateLootOwnershipStatus(Sources(), loot);
        return loot;
    }

    std::unordered_map<int32_t, Api::CollectionsChampionMinimal> champions;
    std::unordered_map<int32_t, Api::CollectionsChampionSkinMinimal> skins;
    std::unordered_map<int64_t, Api::CollectionsWardSkin> wards;
    std::unordered_map<int64_t, Api::CollectionsEmote> emotes;
    std::unordered_set<int32_t> icons;
    std::unordered_set<int32_t> logos;
    std::unordered_map<int32_t, std::string> iconPaths;
    std::unordered_map<int64_t, Api::GameDataSummonerEmote> summonerEmotes;
    std::vector<Api::LootItemGdsResource> gameData;
};

// A champion row takes its text and pictures from the base skin, whose id is the champion id times
// 1000: 12 reads skin 12000 and gets "Twelve". A skin row also fills in the parent: 40001 is
// rented and belongs to the owned champion 40, which gives ALREADY_RENTED.
TEST_F(OwnershipRulesTest, EachTypeReadsItsCollection) {
    struct Case {
        std::string type;
        int32_t storeItemId;
        std::string refId;
        ItemOwnershipStatus itemStatus;
        ItemOwnershipStatus parentItemStatus;
        RedeemableStatus redeemable;
        int32_t parentStoreItemId;
        std::string itemDesc;
        std::string tilePath;
        std::string splashPath;
    };
    using I = ItemOwnershipStatus;
    using R = RedeemableStatus;
    // The default picture is named after the loot name in lower case, so Apply's "LOOT" becomes
    // loot.png.
    const std::string icon = "/fe/kiv-loot/assets/loot_item_icons/loot.png";
    // Rented emote 50 stays REDEEMABLE as a plain EMOTE and is ALREADY_RENTED as an EMOTE_RENTAL.
    // The token has store id -1 and finds champion 40 through its refId. A boost is NOT_REDEEMABLE
    // at store id -1, a chest even at 5. CHROMA 12004 is not looked up among the skins, although
    // that id exists there, and stays UNKNOWN.
    const Case cases[] = {
        {"CHAMPION", 12, "", I::NONE, I::NONE, R::REDEEMABLE, -1, "Twelve", "/t12.jpg", "/s12.jpg"},
        {"CHAMPION", 40, "", I::OWNED, I::NONE, R::ALREADY_OWNED, -1, "Forty", "/t40.jpg",
         "/s40.jpg"},
        {"CHAMPION_RENTAL", 12, "", I::NONE, I::NONE, R::REDEEMABLE_RENTAL, -1, "Twelve",
         "/t12.jpg", "/s12.jpg"},
        // A skin whose champion is not owned cannot be redeemed, even when it is free.
        {"SKIN", 12004, "", I::FREE, I::NONE, R::CHAMPION_NOT_OWNED, 12, "Twelve Four",
         "/t12_4.jpg", "/s12_4.jpg"},
        {"SKIN_RENTAL", 40001, "", I::RENTAL, I::OWNED, R::ALREADY_RENTED, 40, "Forty One",
         "/t40_1.jpg", "/s40_1.jpg"},
        {"WARDSKIN", 7, "", I::OWNED, I::NONE, R::ALREADY_OWNED, -1, "Ward", "/ward.png",
         "/ward.png"},
        {"EMOTE", 50, "", I::RENTAL, I::NONE, R::REDEEMABLE, -1, "Wave", "/wave.png", "/wave.png"},
        {"EMOTE_RENTAL", 50, "", I::RENTAL, I::NONE, R::ALREADY_RENTED, -1, "Wave", "/wave.png",
         "/wave.png"},
        {"EMOTE", 51, "", I::FREE, I::NONE, R::REDEEMABLE, -1, "", "", ""},
        {"EMOTE", 52, "", I::OWNED, I::NONE, R::ALREADY_OWNED, -1, "", "", ""},
        {"EMOTE", 53, "", I::NONE, I::NONE, R::REDEEMABLE, -1, "", "", ""},
        {"SUMMONERICON", 3, "", I::OWNED, I::NONE, R::ALREADY_OWNED, -1, "", "/icon3.png",
         "/icon3.png"},
        {"SUMMONERICON", 4, "", I::NONE, I::NONE, R::REDEEMABLE, -1, "", "/icon4.png",
         "/icon4.png"},
        {"SUMMONERICON", 5, "", I::NONE, I::NONE, R::REDEEMABLE, -1, "", "", ""},
        {"TOURNAMENTLOGO", 9, "", I::OWNED, I::NONE, R::ALREADY_OWNED, -1, "", icon,
         "/fe/kiv-loot/assets/loot_item_icons/loot_splash.png"},
        {"BOOST", 5, "", I::NONE, I::NONE, R::REDEEMABLE, -1, "", icon, icon},
        {"BOOST", -1, "", I::NONE, I::NONE, R::NOT_REDEEMABLE, -1, "", icon, icon},
        {"CHAMPION_TOKEN", -1, "40", I::OWNED, I::NONE, R::NOT_REDEEMABLE, -1, "Forty", "/t40.jpg",
         "/s40.jpg"},
        {"CHEST", 5, "", I::NONE, I::NONE, R::NOT_REDEEMABLE, -1, "", icon, icon},
        {"CHROMA", 12004, "", I::NONE, I::NONE, R::UNKNOWN, -1, "", "", ""},
    };
    for (const Case& c : cases) {
        const PlayerLoot loot = Apply(c.type, c.storeItemId, c.refId);
        const std::string label = c.type + " " + std::to_string(c.storeItemId);
        EXPECT_EQ(loot.itemStatus, c.itemStatus) << label;
        EXPECT_EQ(loot.parentItemStatus, c.parentItemStatus) << label;
        EXPECT_EQ(loot.redeemableStatus, c.redeemable) << label;
        EXPECT_EQ(loot.parentStoreItemId, c.parentStoreItemId) << label;
        EXPECT_EQ(loot.itemDesc, c.itemDesc) << label;
        EXPECT_EQ(loot.tilePath, c.tilePath) << label;
        EXPECT_EQ(loot.splashPath, c.splashPath) << label;
    }
    EXPECT_EQ(Apply("WARDSKIN", 7).shadowPath, "/ward_shadow.png");
}

// An id that finds nothing leaves the status at NONE, the parent at -1 and the text and pictures
// empty. Champions, skins and wards then stay UNKNOWN, while a token is NOT_REDEEMABLE just as it
// is when its champion is found.
TEST_F(OwnershipRulesTest, MissingEntriesAndBadIdsChangeNothing) {
    PlayerLoot untouched;
    struct Case {
        std::string type;
        int32_t storeItemId;
        std::string refId;
        RedeemableStatus redeemable;
    };
    // A refId must be a plain number as a whole: "12a" does not pass for 12, nor "-40" for the
    // owned 40. 2147484 is the smallest champion id whose base skin id overflows: 2147483000 still
    // fits below INT32_MAX, 2147483647, and 2147484000 does not.
    const Case cases[] = {
        {"CHAMPION", 13, "", RedeemableStatus::UNKNOWN},       // no such champion
        {"CHAMPION", 2147484, "", RedeemableStatus::UNKNOWN},  // id * 1000 past 32 bits
        {"CHAMPION", INT32_MAX, "", RedeemableStatus::UNKNOWN},
        {"SKIN", 13000, "", RedeemableStatus::UNKNOWN},
        {"SKIN", 99004, "", RedeemableStatus::UNKNOWN},  // a skin of an unknown champion
        {"WARDSKIN", 8, "", RedeemableStatus::UNKNOWN},
        // A champion token that names no champion is not owned and gets no pictures.
        {"CHAMPION_TOKEN", -1, "", RedeemableStatus::NOT_REDEEMABLE},
        {"CHAMPION_TOKEN", -1, "12a", RedeemableStatus::NOT_REDEEMABLE},
        {"CHAMPION_TOKEN", -1, "-40", RedeemableStatus::NOT_REDEEMABLE},
        {"CHAMPION_TOKEN", -1, "99999999999999999999", RedeemableStatus::NOT_REDEEMABLE},
        {"CHAMPION_TOKEN", -1, "2147484", RedeemableStatus::NOT_REDEEMABLE},
        {"CHAMPION_TOKEN", -1, "13", RedeemableStatus::NOT_REDEEMABLE},
    };
    for (const Case& c : cases) {
        const PlayerLoot loot = Apply(c.type, c.storeItemId, c.refId);
        const std::string label = c.type + " " + std::to_string(c.storeItemId) + " " + c.refId;
        EXPECT_EQ(loot.redeemableStatus, c.redeemable) << label;
        EXPECT_EQ(loot.itemStatus, ItemOwnershipStatus::NONE) << label;
        EXPECT_EQ(loot.itemDesc, "") << label;
        EXPECT_EQ(loot.tilePath, "") << label;
        EXPECT_EQ(loot.splashPath, "") << label;
        EXPECT_EQ(loot.parentStoreItemId, -1) << label;
    }
    // The lookups that exceed 32 bits do not reach an entry that wraps around either.
    skins[static_cast<int32_t>(static_cast<int64_t>(2147484) * 1000 - (int64_t{1} << 32))] =
        skins[12000];
    // The champion must exist as well, or the lookup could stop there and the check would say
    // nothing about the skin id. 2147484000 wraps to -2147483296, the key filled just above, so a
    // wrapped lookup would return "Twelve" and not an empty text.
    champions[2147484] = champions[12];
    EXPECT_EQ(Apply("CHAMPION", 2147484).itemDesc, "");
}

// The rules are tried in order: store id -1 first, then owned, then rented for a rental type, and
// otherwise redeemable. No parent champion is set on these items, so CHAMPION_NOT_OWNED does not
// occur here.
TEST(RedeemableStatusTest, FirstRuleThatHolds) {
    struct Case {
        std::string type;
        int32_t storeItemId;
        ItemOwnershipStatus itemStatus;
        RedeemableStatus redeemable;
    };
    using I = ItemOwnershipStatus;
    using R = RedeemableStatus;
    // The first row is owned but has no store id, and the missing id wins. Store id 0 counts as a
    // real id. SKIN_RENTALX shows that "_RENTAL" must end the type, not just occur in it.
    const Case cases[] = {
        {"SKIN_RENTAL", -1, I::OWNED, R::NOT_REDEEMABLE_RENTAL},
        {"SKIN", -1, I::RENTAL, R::NOT_REDEEMABLE},
        {"SKIN_RENTAL", 1, I::OWNED, R::ALREADY_OWNED},
        {"SKIN", 1, I::OWNED, R::ALREADY_OWNED},
        {"SKIN_RENTAL", 1, I::RENTAL, R::ALREADY_RENTED},
        {"SKIN", 1, I::RENTAL, R::REDEEMABLE},  // rented, but the item is no rental
        {"SKIN_RENTAL", 1, I::FREE, R::REDEEMABLE_RENTAL},
        {"SKIN", 0, I::NONE, R::REDEEMABLE},
        {"SKIN_RENTALX", 1, I::RENTAL, R::REDEEMABLE},
    };
    for (const Case& c : cases) {
        PlayerLoot loot;
        loot.type = c.type;
        loot.storeItemId = c.storeItemId;
        loot.itemStatus = c.itemStatus;
        loot.isRental = !c.type.ends_with("_RENTAL");  // the type decides, not the flag
        UpdateRedeemableStatus(loot);
        EXPECT_EQ(loot.redeemableStatus, c.redeemable) << c.type << " " << c.storeItemId;
    }
}

// Turns off one flag at a time from the strongest down, so each row shows which status takes over:
// owned hides rented, and rented hides free.
TEST(OwnershipStatusTest, OwnedThenRentedThenFree) {
    EXPECT_EQ(OwnershipStatusOf({true, true, {true}}), ItemOwnershipStatus::OWNED);
    EXPECT_EQ(OwnershipStatusOf({true, false, {true}}), ItemOwnershipStatus::RENTAL);
    EXPECT_EQ(OwnershipStatusOf({true, false, {false}}), ItemOwnershipStatus::FREE);
    EXPECT_EQ(OwnershipStatusOf({false, false, {false}}), ItemOwnershipStatus::NONE);
}

TEST_F(OwnershipRulesTest, PicturesFromAssetNameAndLootData) {
    PlayerLoot logo;
    logo.lootName = "LOGO_X";
    logo.lootId = "LOGO_X";
    // With no asset set, the file name is the loot name in lower case, and this function gives the
    // splash its own name by adding "_splash".
    SetLootIconAndSplashPaths(gameData, logo);
    EXPECT_EQ(logo.tilePath, "/fe/kiv-loot/assets/loot_item_icons/logo_x.png");
    EXPECT_EQ(logo.splashPath, "/fe/kiv-loot/assets/loot_item_icons/logo_x_splash.png");

    PlayerLoot chest;
    chest.lootName = "CHEST_y";
    chest.lootId = "CHEST_y";
    chest.asset = "Chest_Asset";  // a given asset keeps its case
    // Unlike SetLootIconAndSplashPaths, this one uses the tile picture for the splash too.
    SetLootIconPaths(gameData, chest);
    EXPECT_EQ(chest.tilePath, "/fe/kiv-loot/assets/loot_item_icons/Chest_Asset.png");
    EXPECT_EQ(chest.splashPath, chest.tilePath);

    // The game data entry is found by loot id alone: the name is still CHEST_y and the asset is
    // still set, yet the entry's image wins over both.
    chest.lootId = "CHEST_x";
    SetLootIconPaths(gameData, chest);
    EXPECT_EQ(chest.tilePath, "/chest.png");
    EXPECT_EQ(chest.splashPath, "/chest.png");
    gameData[0].image = "";
    SetLootIconAndSplashPaths(gameData, chest);
    EXPECT_EQ(chest.tilePath, "");  // even an empty image replaces both
    EXPECT_EQ(chest.splashPath, "");
}

}  // namespace
}  // namespace Ostrel::Client::Loot
