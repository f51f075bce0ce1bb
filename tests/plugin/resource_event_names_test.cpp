/*
 * Pins down three string functions behind event routing: a resource URI becomes the host event
 * name that subscribers share, a backend message type becomes another such name, and a URI is
 * matched against a pattern with stars. The two table-driven tests print the failing input and
 * carry on, so one run shows all bad rows.
 */
#include "plugin/resource_event_names.h"

#include <gtest/gtest.h>

namespace Ostrel {
namespace {

// Empty pieces are skipped, so "kiv-login//v1///session/" and "/kiv-login/v1/session" give the
// same name. The first piece is compared with case: "/Kiv-platform-config/r/s/x/y" keeps three
// pieces, not five.
TEST(MakeJsonApiEventName, KeepsThreePiecesOrFiveForConfiguration) {
    const struct {
        const char* uri;
        const char* name;
    } cases[] = {
        {"/kiv-loot/v1/player-loot/CHEST_1", "OnJsonApiEvent_kiv-loot_v1_player-loot"},
        {"/kiv-platform-config/v1/namespaces/LootConfig/Enabled",
         "OnJsonApiEvent_kiv-platform-config_v1_namespaces_LootConfig_Enabled"},
        {"/kiv-platform-config/v1/namespaces/LootConfig/Enabled/more/deeper",
         "OnJsonApiEvent_kiv-platform-config_v1_namespaces_LootConfig_Enabled"},
        {"/kiv-platform-config", "OnJsonApiEvent_kiv-platform-config"},
        {"/Kiv-platform-config/r/s/x/y", "OnJsonApiEvent_Kiv-platform-config_r_s"},
        {"/kiv-login/v1/session", "OnJsonApiEvent_kiv-login_v1_session"},
        {"kiv-login//v1///session/", "OnJsonApiEvent_kiv-login_v1_session"},
        {"/", "OnJsonApiEvent"},
        {"", "OnJsonApiEvent"},
        // Only the first piece selects the longer form.
        {"/a/kiv-platform-config/b/c/d", "OnJsonApiEvent_a_kiv-platform-config_b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MakeJsonApiEventName(c.uri), c.name) << c.uri;
    }
}

// An empty type still keeps the underscore of the prefix, while a URI without pieces yields a name
// with no trailing separator.
TEST(MakeVarnEventName, PrefixesAndReplacesEveryDot) {
    EXPECT_EQ(MakeVarnEventName("x.y.z"), "OnVarnEvent_x_y_z");
    EXPECT_EQ(MakeVarnEventName("plain"), "OnVarnEvent_plain");
    EXPECT_EQ(MakeVarnEventName(""), "OnVarnEvent_");
    EXPECT_EQ(
        MakeVarnEventName("com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage"),
        "OnVarnEvent_com_ostrelworks_platform_messaging_persistence_SimpleDialogMessage");
}

TEST(MatchResourcePattern, StarTakesTheWholeRunUpToTheNextSlash) {
    const struct {
        const char* pattern;
        const char* uri;
        bool matches;
    } cases[] = {
        {"/r/v1/*/x", "/r/v1/7/x", true},
        {"/r/v1/*/x", "/r/v1//x", true},
        {"/r/v1/*/x", "/r/v1/7/y", false},
        {"/r/*", "/r/b", true},
        {"/r/*", "/r/", false},
        {"/r/*", "/r/b/d", false},
        {"/r/*z", "/r/bz", false},
        {"/r/*z", "/r/z", false},
        {"/*/s", "/r/s", true},
        {"/*/*", "/a/b", true},
        {"/r/s", "/r/s", true},
        {"/r/s", "/r/S", false},
        {"/r/s", "/r/s/", false},
        {"", "", true},
        {"*", "", false},
        {"*", "abc", true},
        {"/r/*/", "/r/b/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchResourcePattern(c.pattern, c.uri), c.matches)
            << c.pattern << " against " << c.uri;
    }
}

}  // namespace
}  // namespace Ostrel
