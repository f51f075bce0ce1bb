/*
 * Tests log targets both as C++ objects and through the table of function pointers the logger
 * works with. The slots take the table as their first argument and find the target from it, so
 * both ways act on the same state. Recorders that share one vector show how often and in what
 * order messages arrive while targets are attached, configured and detached. The built-in targets
 * are checked for their defaults and for real output.
 */
#include "common/log_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console_log_targets.h"
#include "tests/common/recording_log_target.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;
using Testing::RecordingLogTarget;

TEST_F(LoggerTest, TableSlotsReachTheirTarget) {
    RecordingLogTarget target("Mapped");
    LogTargetApi* api = target.Api();
    EXPECT_EQ(LogTarget::FromApi(api), &target);
    EXPECT_EQ(api->GetApiVersion(api), 1);
    EXPECT_STREQ(api->GetName(api), "Mapped");
    EXPECT_STREQ(api->GetFormat(api), "#D| #L| #G| #M");
    api->SetLevel(api, kLogAlways);
    EXPECT_EQ(api->GetLevel(api), kLogAlways);
    EXPECT_EQ(target.GetLevel(), kLogAlways);

    // The GEN bit is in both masks. Exclusion wins when the masks are stored, so the include mask
    // reads back as DBG alone.
    api->SetGroupMasks(api, kLogGroupDbg | kLogGroupGen, kLogGroupGen);
    EXPECT_EQ(api->GetIncludeMask(api), kLogGroupDbg);
    EXPECT_EQ(api->GetExcludeMask(api), kLogGroupGen);

    LogRecord record{2026, 1, 1, 0, 0, 0, 0, kLogAlways, 0, "direct"};
    // The target is not attached here: a call through the slot goes straight to Write(), past the
    // logger and its list.
    EXPECT_TRUE(api->Write(api, &record));
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].message, "direct");
}

// A target whose creator has not installed the write thunk yet.
class BareTarget : public LogTarget {
public:
    // Leaves the logger's list while Write() is still this class's override; after this destructor
    // the object is only a LogTarget.
    ~BareTarget() override { Detach(); }
    bool Write(const LogRecord*) override {
        ++writes;
        return true;
    }
    int writes = 0;
};

TEST_F(LoggerTest, BaseTableWriteReturnsFalseUntilTheThunkIsInstalled) {
    BareTarget target;
    LogTargetApi* api = target.Api();
    EXPECT_STREQ(target.GetName(), "LogTarget");
    EXPECT_EQ(target.GetLevel(), kLogWarn);
    EXPECT_EQ(target.GetIncludeMask(), 0u);
    EXPECT_EQ(target.GetExcludeMask(), 0u);
    LogRecord record{2026, 1, 1, 0, 0, 0, 0, kLogAlways, 0, "x"};
    // The slot a base table starts with returns false without calling the target. Storing
    // WriteThunk is what links it to the virtual Write(), so a derived class must do that before
    // it can receive messages.
    EXPECT_FALSE(api->Write(api, &record));
    EXPECT_EQ(target.writes, 0);
    api->Write = LogTarget::WriteThunk;
    EXPECT_TRUE(api->Write(api, &record));
    EXPECT_EQ(target.writes, 1);
}

TEST_F(LoggerTest, AttachedFlagGovernsAttachAndDetach) {
    // Without the built-in targets, each entry in the vector stands for one occurrence of this
    // target in the list.
    Testing::DetachBuiltInTargets();
    std::vector<std::string> order;
    RecordingLogTarget target("T", &order);
    LogTargetApi* api = target.Api();

    // Slot 9 on a target that is not attached changes nothing, even when the logger's own
    // attach put its table in the list.
    GetLogApi()->AttachTarget(api);
    EXPECT_EQ(api->IsAttached(api), 0);
    api->Detach(api);
    EXPECT_EQ(api->IsAttached(api), 0);
    Log(kLogError, 0, "one");
    EXPECT_EQ(order.size(), 1u);

    // The target's own attach appends once more and only once.
    api->Attach(api);
    // The flag is already set, so this second call adds nothing. The list now holds the table
    // twice, once from the logger's AttachTarget() and once from the target's own Attach(), and
    // one message causes two writes.
    api->Attach(api);
    EXPECT_EQ(api->IsAttached(api), 1);
    order.clear();
    Log(kLogError, 0, "two");
    EXPECT_EQ(order.size(), 2u);

    // Its detach removes every occurrence.
    api->Detach(api);
    EXPECT_EQ(api->IsAttached(api), 0);
    order.clear();
    Log(kLogError, 0, "three");
    EXPECT_TRUE(order.empty());
}

TEST_F(LoggerTest, ConfigureAppliesSettingsAndMovesTheTargetToTheEnd) {
    Testing::DetachBuiltInTargets();
    std::vector<std::string> order;
    RecordingLogTarget first("First", &order);
    RecordingLogTarget second("Second", &order);
    first.Attach();
    second.Attach();

    LogTargetSettings settings{kLogOkay, kLogGroupDbg | kLogGroupGen, kLogGroupGen, "#M"};
    // Configuring an attached target takes it out of the list and appends it again, which puts
    // First behind Second.
    first.Configure(settings);
    EXPECT_TRUE(first.IsAttached());
    EXPECT_EQ(first.GetLevel(), kLogOkay);
    EXPECT_EQ(first.GetIncludeMask(), kLogGroupDbg);
    EXPECT_EQ(first.GetExcludeMask(), kLogGroupGen);
    EXPECT_STREQ(first.GetFormat(), "#M");
    // Repeating the call must not leave a second occurrence: the message below reaches First once.
    first.Configure(settings);

    Log(kLogError, kLogGroupDbg, "after configure");
    EXPECT_EQ(order, (std::vector<std::string>{"Second", "First"}));
}

TEST_F(LoggerTest, ConfigureAttachesADetachedTarget) {
    RecordingLogTarget target;
    target.Configure({kLogWarn, 0, 0, "#D| #L| #G| #M"});
    EXPECT_TRUE(target.IsAttached());
    EXPECT_EQ(GetLogApi()->FindTarget("RecordingLogTarget"), target.Api());
    // Stopped by the logger's own threshold, which is kLogWarn by default. After the next line
    // lowers it, the same level passes the logger and is stopped by the target's kLogWarn instead.
    Log(kLogOkay, kLogGroupDbg, "below the target's level");
    GetLogApi()->SetLevel(kLogOkay);
    Log(kLogOkay, kLogGroupDbg, "still below it");
    Log(kLogWarn, kLogGroupDbg, "at it");
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].message, "at it");
}

struct BuiltInCase {
    LogTargetApi* (*get)();
    const char* name;
    LogGroupMask include;
    LogGroupMask exclude;
    const char* format;
    uint8_t attached;
};

TEST_F(LoggerTest, BuiltInTargetsHaveTheirDefaults) {
    const LogApi* api = GetLogApi();
    // Standard error takes DBG and refuses GEN, and standard output does the reverse, so a message
    // in just one of these groups never lands on both streams. The standard output target starts
    // detached.
    const BuiltInCase cases[] = {
        {api->GetStdErrTarget, "StdErrLogTarget", kLogGroupDbg, kLogGroupGen, "#E(#T): #L| #M", 1},
        {api->GetStdOutTarget, "StdOutLogTarget", kLogGroupGen, kLogGroupDbg, "#M", 0},
        {api->GetDebuggerTarget, "DebuggerConsoleLogTarget", kLogGroupDbg, 0, "#E(#T): #L| #M", 1},
    };
    for (const BuiltInCase& c : cases) {
        LogTargetApi* target = c.get();
        ASSERT_NE(target, nullptr);
        EXPECT_STREQ(target->GetName(target), c.name);
        EXPECT_EQ(target->GetLevel(target), kLogWarn) << c.name;
        EXPECT_EQ(target->GetIncludeMask(target), c.include) << c.name;
        EXPECT_EQ(target->GetExcludeMask(target), c.exclude) << c.name;
        EXPECT_STREQ(target->GetFormat(target), c.format);
        EXPECT_EQ(target->IsAttached(target), c.attached) << c.name;
    }
}

TEST_F(LoggerTest, StdOutTargetPrintsBareMessagesOfGeneralGroup) {
    LogTargetApi* stdOut = GetLogApi()->GetStdOutTarget();
    // This target is not attached by default and would otherwise receive nothing.
    stdOut->Attach(stdOut);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    Log(kLogWarn, kLogGroupGen, "to standard output");
    Log(kLogWarn, kLogGroupDbg, "not there");
    // FromApi() returns the base class; the cast is valid because the table came from
    // GetStdOutTarget().
    auto* target = static_cast<StdOutLogTarget*>(LogTarget::FromApi(stdOut));
    // Comes before the captured text is read, so that output still buffered in the target is not
    // missed.
    target->Flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to standard output\n");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("to standard output"), std::string::npos) << err;
    // Only the end of the line is searched for, since it starts with the program name and a thread
    // ID that changes between runs.
    EXPECT_NE(err.find("  WARN| not there\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace Ostrel
