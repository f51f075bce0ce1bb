/*
 * Pins down which core versions a plugin can run on and how a version is printed. One table pairs
 * plugin and core versions with the expected verdict, and a second pairs versions with their text.
 * The plugin's own version is checked separately, and the first table relies on its being 18.0.0.
 */
#include "plugin/plugin_api_version.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ostrel {
namespace {

struct CompatibilityCase {
    PluginApiVersion plugin;
    PluginApiVersion core;
    bool compatible;
};

TEST(PluginApiVersion, CoreServesTheSameMajorAtOrAboveThePluginsMinorAndPatch) {
    const PluginApiVersion own = OwnPluginApiVersion();
    // A minor and patch above zero are needed to see a refusal within the same major, since no
    // core can be below 18.0.0 there. Core 18.2.4 fails on the patch, while 18.3.0 passes although
    // its patch 0 is below 5: the patch counts only when the minors are equal.
    const PluginApiVersion pinned{18, 2, 5, {}, {}};
    const std::vector<CompatibilityCase> cases = {
        {own, {18, 0, 0, {}, {}}, true},
        {own, {18, 0, 9, {}, {}}, true},
        {own, {18, 3, 0, {}, {}}, true},
        {own, {17, 9, 9, {}, {}}, false},
        {own, {19, 0, 0, {}, {}}, false},
        {own, {0, 0, 0, {}, {}}, false},
        {pinned, {18, 2, 4, {}, {}}, false},
        {pinned, {18, 2, 5, {}, {}}, true},
        {pinned, {18, 3, 0, {}, {}}, true},
        {pinned, {18, 1, 9, {}, {}}, false},
        // Unsigned: the largest values compare above, never wrap below.
        {pinned, {18, 0xFFFFFFFFu, 0, {}, {}}, true},
        {pinned, {18, 2, 0xFFFFFFFFu, {}, {}}, true},
        // The texts take no part.
        {{18, 0, 0, "beta", "7"}, {18, 0, 0, {}, {}}, true},
    };
    for (const CompatibilityCase& c : cases) {
        EXPECT_EQ(IsPluginApiCompatible(c.plugin, c.core), c.compatible)
            << FormatPluginApiVersion(c.plugin) << " on core " << FormatPluginApiVersion(c.core);
    }
}

TEST(PluginApiVersion, OwnVersionIs18) {
    const PluginApiVersion own = OwnPluginApiVersion();
    EXPECT_EQ(FormatPluginApiVersion(own), "18.0.0");
    EXPECT_TRUE(own.preRelease.empty());
    EXPECT_TRUE(own.build.empty());
}

TEST(PluginApiVersion, TextFormAddsTheTextsThatAreSet) {
    // An empty text takes its separator with it, so a build without a pre-release gives 1.2.3+7,
    // not 1.2.3-+7.
    const struct {
        PluginApiVersion version;
        const char* text;
    } cases[] = {
        {{1, 2, 3, "beta", "7"}, "1.2.3-beta+7"},
        {{1, 2, 3, "", "7"}, "1.2.3+7"},
        {{1, 2, 3, "rc.1", ""}, "1.2.3-rc.1"},
        {{18, 4, 2, "", ""}, "18.4.2"},
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, "", ""}, "4294967295.4294967295.4294967295"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatPluginApiVersion(c.version), c.text);
    }
}

}  // namespace
}  // namespace Ostrel
