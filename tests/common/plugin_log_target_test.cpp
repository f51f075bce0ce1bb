#include "common/plugin_log_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/recording_log_target.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;

// A host table whose Log slot keeps what it is given; every other slot stays null.
struct FakeHost {
    HostApi api{};
    struct Line {
        HostApi* table;
        int32_t level;
        std::string text;
    };
    std::vector<Line> lines;

    FakeHost() { api.Log = Record; }

    static int32_t Record(HostApi* table, int32_t level, const char* text) {
        // The table is the first member, so its address is the fake host's.
        auto* host = reinterpret_cast<FakeHost*>(table);
        host->lines.push_back({table, level, text});
        return 0;
    }
};

TEST_F(LoggerTest, HandsTheHostTheLevelAndTheBareMessage) {
    FakeHost host;
    PluginLogTarget target(&host.api);
    EXPECT_STREQ(target.GetName(), "PluginLogTarget");

    // As the runtime installs it inside the host: built-in targets off, threshold OKAY.
    Testing::DetachBuiltInTargets();
    const LogApi* api = GetLogApi();
    api->SetLevel(kLogOkay);
    target.Configure({api->GetLevel(), 0, 0, "#D| #L| #G| #M"});
    EXPECT_EQ(api->FindTarget("PluginLogTarget"), target.Api());

    Log(kLogOkay, kLogGroupDbg, "ready after %d ms", 12);
    Log(kLogError, kLogGroupDbg | kLogGroupNet, "line\n");
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(host.lines[0].table, &host.api);
    EXPECT_EQ(host.lines[0].level, kLogOkay);
    EXPECT_EQ(host.lines[0].text, "ready after 12 ms");
    EXPECT_EQ(host.lines[1].level, kLogError);
    EXPECT_EQ(host.lines[1].text, "line\n");
}

TEST_F(LoggerTest, DeletedPluginTargetIsDetached) {
    FakeHost host;
    {
        PluginLogTarget target(&host.api);
        target.Attach();
    }
    EXPECT_EQ(GetLogApi()->FindTarget("PluginLogTarget"), nullptr);
    Log(kLogError, kLogGroupDbg, "nobody forwards this");
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(LoggerTest, ATargetThatForgotTheHostStaysAttachedAndDropsRecords) {
    FakeHost host;
    PluginLogTarget target(&host.api);
    target.Attach();
    Log(kLogError, kLogGroupDbg, "forwarded");
    target.ForgetHost();
    Log(kLogError, kLogGroupDbg, "dropped");
    EXPECT_EQ(GetLogApi()->FindTarget("PluginLogTarget"), target.Api());
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].text, "forwarded");
}

TEST_F(LoggerTest, NullHostTableDropsRecords) {
    PluginLogTarget target(nullptr);
    LogRecord record{2026, 1, 1, 0, 0, 0, 0, kLogError, kLogGroupDbg, "dropped"};
    LogTargetApi* api = target.Api();
    EXPECT_TRUE(api->Write(api, &record));
}

}  // namespace
}  // namespace Ostrel
