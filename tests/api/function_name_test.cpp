#include "api/function_name.h"

#include <gtest/gtest.h>

#include <string>

#include "api/http_method.h"

namespace Ostrel {
namespace {

TEST(BuildFunctionNameTest, JoinsMethodAndPathInPascalCase) {
    struct Case {
        const char* method;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"GET", "/kiv-loot/v1/player-loot/{lootId}", "GetKivLootV1PlayerLootByLootId"},
        {"DELETE", "/kiv-loot/v1/loot-grants/{id}", "DeleteKivLootV1LootGrantsById"},
        {"POST", "/kiv-loot/v1/recipes/{recipeName}/craft",
         "PostKivLootV1RecipesByRecipeNameCraft"},
        {"", "kiv-loot", "KivLoot"},
        {"", "a__b.d", "ABD"},
        {"", "/a/{", "ABy"},
        {"", "{+path}", "ByPath"},
        {"", "{#frag}", "By#frag"},  // only "+" of the separators
        {"", "a!b+c-d.e/f_g", "ABCDEFG"},
        {"", "{id}x", "ByIdx"},                          // "}" leaves the flag as the name left it
        {"", "{}x", "ByX"},                              // an empty name leaves it set
        {"", "/kiv-loot/v1/lootId", "KivLootV1LootId"},  // letters after letters keep their case
        {"", "/\xC3\x84/1a",
         "\xC3\x84"
         "1a"},                 // only a to z change case; digits take the flag
        {"gET", "/x", "GetX"},  // the rest of the method is lowered
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildFunctionName(c.method, c.path), c.name)
            << '"' << c.method << "\" \"" << c.path << '"';
    }
}

TEST(BuildFunctionNameTest, RouteNamesUseTheMethodCode) {
    EXPECT_EQ(FunctionNameFromRoute(2, "/kiv-loot/v1/player-loot/{lootId}"),
              "GetKivLootV1PlayerLootByLootId");
    EXPECT_EQ(FunctionNameFromRoute(static_cast<uint32_t>(HttpMethod::Post), "/a/b"), "PostAB");
    // No name for None and Other, so no method prefix.
    EXPECT_EQ(FunctionNameFromRoute(0, "/a/b"), "AB");
    EXPECT_EQ(FunctionNameFromRoute(8, "/a/b"), "AB");
    // Two paths can give one name.
    EXPECT_EQ(FunctionNameFromRoute(2, "/a/b"), FunctionNameFromRoute(2, "/a-b"));
}

}  // namespace
}  // namespace Ostrel
