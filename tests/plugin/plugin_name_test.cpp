/*
 * Checks that a plugin's full name is its short name behind a prefix chosen by the plugin type,
 * and that an unknown type still yields a name but logs one error. PluginName is then checked to
 * keep the short name and build the same full one.
 */
#include "plugin/plugin_name.h"

#include <gtest/gtest.h>

#include "tests/common/recording_log_target.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;
using Testing::RecordingLogTarget;

TEST_F(LoggerTest, FullNamesTakeThePrefixOfTheirType) {
    RecordingLogTarget target;
    target.Attach();
    // Only the type text picks the prefix, and its case matters: "backend" with any subtype gives
    // nuv-be-, while "Backend" falls to nuv-xx- and is logged.
    const struct {
        PluginType type;
        const char* fullName;
        bool logged;
    } cases[] = {
        {BackendPluginType(), "nuv-be-kiv-loot", false},
        {FrontendPluginType(), "nuv-fe-kiv-loot", false},
        {{"backend", "anything"}, "nuv-be-kiv-loot", false},
        {{"Backend", ""}, "nuv-xx-kiv-loot", true},
        {{"", ""}, "nuv-xx-kiv-loot", true},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so that the count below covers this row's call alone.
        target.records.clear();
        EXPECT_EQ(GetFullNameFromShortNameAndType("kiv-loot", c.type), c.fullName) << c.type.type;
        ASSERT_EQ(target.records.size(), c.logged ? 1u : 0u) << c.type.type;
        if (c.logged) {
            EXPECT_EQ(target.records[0].level, kLogError);
            EXPECT_EQ(target.records[0].groups, kLogGroupDbg);
            EXPECT_EQ(
                target.records[0].message,
                "            Plugin Manager| GetFullNameFromShortNameAndType(\"kiv-loot\", \"" +
                    c.type.type + "\") called with an unknown type");
        }
    }
}

TEST(PluginName, KeepsTheShortNameAndBuildsTheFullOne) {
    const PluginName name("kiv-loot", BackendPluginType());
    EXPECT_EQ(name.GetShortName(), "kiv-loot");
    EXPECT_EQ(name.GetFullName(), "nuv-be-kiv-loot");
    EXPECT_EQ(BackendPluginType().type, "backend");
    EXPECT_EQ(FrontendPluginType().type, "frontend");
    EXPECT_TRUE(BackendPluginType().subtype.empty());
}

}  // namespace
}  // namespace Ostrel
