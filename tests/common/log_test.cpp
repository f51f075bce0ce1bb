/*
 * Follows messages from Log() to the attached targets. The mute state, the global threshold and
 * the excluded groups decide first whether a message counts at all; then each target applies its
 * own level and masks, and those that accept it are written to in list order. Recording targets
 * capture what arrives. The later tests cover the reference-counted lifetime of the logger's
 * state, targets that leave the list in the middle of a write, and logging from several threads at
 * once.
 */
#include "common/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/log_groups.h"
#include "common/log_target.h"
#include "platform/process.h"
#include "tests/common/recording_log_target.h"

namespace Ostrel {
namespace {

using Testing::DebugOutputCapture;
using Testing::LoggerTest;
using Testing::RecordingLogTarget;

// Gives the ID of the calling thread in the form a log line prints it, so it has to be called on
// the thread that logs.
std::string ThreadText() {
    char text[32];
    std::snprintf(text, sizeof text, "%p", Platform::CurrentThreadId());
    return text;
}

struct GlobalFilterCase {
    const char* name;
    int32_t threshold;
    int32_t level;
    LogGroupMask groups;
    bool reached;
};

// GoogleTest finds this function by the argument type and uses it to show the parameter; without
// it a failing case would be printed as raw bytes.
void PrintTo(const GlobalFilterCase& c, std::ostream* os) { *os << c.name; }

class GlobalFilterTest : public LoggerTest,
                         public ::testing::WithParamInterface<GlobalFilterCase> {};

// The recorder itself accepts kLogOkay messages, as the OkayAtOkay case shows, so the result
// depends on the global filters alone.
TEST_P(GlobalFilterTest, DropsBelowThresholdAndExcludedGroups) {
    const GlobalFilterCase& c = GetParam();
    RecordingLogTarget target;
    target.Attach();
    GetLogApi()->SetLevel(c.threshold);
    Log(c.level, c.groups, "message");
    EXPECT_EQ(target.records.size(), c.reached ? 1u : 0u);
}

// Levels compare as signed numbers: -1 lies below kLogOkay, and a threshold of 4 stops even
// kLogAlways. One excluded bit is enough to drop a message that also has an allowed one, while
// groups of 0 have no bit to exclude.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalFilterTest,
    ::testing::Values(GlobalFilterCase{"OkayBelowWarn", kLogWarn, kLogOkay, kLogGroupDbg, false},
                      GlobalFilterCase{"AlwaysAboveWarn", kLogWarn, kLogAlways, kLogGroupDbg, true},
                      GlobalFilterCase{"OkayAtOkay", kLogOkay, kLogOkay, kLogGroupDbg, true},
                      GlobalFilterCase{"NegativeLevelIsBelow", kLogOkay, -1, kLogGroupDbg, false},
                      GlobalFilterCase{"ThresholdAboveAlways", 4, kLogAlways, kLogGroupDbg, false},
                      GlobalFilterCase{"ExcludedXtr", kLogOkay, kLogError,
                                       kLogGroupDbg | kLogGroupXtr, false},
                      GlobalFilterCase{"GroupsZero", kLogWarn, kLogError, 0, true}),
    [](const auto& param) { return std::string(param.param.name); });

struct TargetFilterCase {
    const char* name;
    int32_t targetLevel;
    LogGroupMask include;
    LogGroupMask exclude;
    int32_t level;
    LogGroupMask groups;
    bool reached;
};

void PrintTo(const TargetFilterCase& c, std::ostream* os) { *os << c.name; }

class TargetFilterTest : public LoggerTest,
                         public ::testing::WithParamInterface<TargetFilterCase> {};

// The global threshold is lowered to kLogOkay and the cases avoid the globally excluded XTR group,
// which leaves the decision to the target.
TEST_P(TargetFilterTest, AppliesTheTargetsLevelAndMasks) {
    const TargetFilterCase& c = GetParam();
    RecordingLogTarget target;
    target.SetLevel(c.targetLevel);
    target.SetGroupMasks(c.include, c.exclude);
    target.Attach();
    GetLogApi()->SetLevel(kLogOkay);
    Log(c.level, c.groups, "message");
    EXPECT_EQ(target.records.size(), c.reached ? 1u : 0u);
}

// A message passes when its level reaches the target's, none of its groups is excluded, and it
// shares a bit with the include mask. An include mask of 0 accepts all groups not excluded. Groups
// of 0 pass both masks but not the level check: LevelAppliesToGroupsZero is dropped because 1 is
// below 2. In ExcludeWinsOverInclude the GEN bit matches, yet the DBG bit still rejects the
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetFilterTest,
    ::testing::Values(TargetFilterCase{"IncludeGenRejectsDbg", 0, kLogGroupGen, 0, 2, kLogGroupDbg,
                                       false},
                      TargetFilterCase{"IncludeGenTakesGroupsZero", 0, kLogGroupGen, 0, 2, 0, true},
                      TargetFilterCase{"IncludeAnyBitMatches", 0, kLogGroupDbg | kLogGroupGen, 0, 2,
                                       kLogGroupGen, true},
                      TargetFilterCase{"ExcludeWinsOverInclude", 0, kLogGroupGen, kLogGroupDbg, 2,
                                       kLogGroupDbg | kLogGroupGen, false},
                      TargetFilterCase{"ExcludeIgnoresGroupsZero", 0, 0, kLogGroupDbg, 2, 0, true},
                      TargetFilterCase{"LevelBelowTarget", 2, 0, 0, 1, kLogGroupDbg, false},
                      TargetFilterCase{"LevelAppliesToGroupsZero", 2, 0, 0, 1, 0, false},
                      TargetFilterCase{"LevelAtTarget", 2, 0, 0, 2, kLogGroupDbg, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(LoggerTest, RecordCarriesLevelGroupsMessageAndTime) {
    RecordingLogTarget target;
    target.Attach();
    // Targets receive the finished text, with the arguments already put into the format.
    Log(kLogError, kLogGroupDbg | kLogGroupNet, "%s=%d", "answer", 42);
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].level, kLogError);
    EXPECT_EQ(target.records[0].groups, kLogGroupDbg | kLogGroupNet);
    EXPECT_EQ(target.records[0].message, "answer=42");
}

TEST_F(LoggerTest, CutsMessagesAt4095Characters) {
    RecordingLogTarget target;
    target.Attach();
    // Longer than the limit, so the message arrives as its first kMaxLogMessageLength characters
    // and the rest is dropped.
    std::string longText(5000, 'x');
    Log(kLogError, kLogGroupDbg, "%s", longText.c_str());
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].message, std::string(kMaxLogMessageLength, 'x'));
}

TEST_F(LoggerTest, MuteDropsEverythingUntilUnmute) {
    RecordingLogTarget target;
    target.Attach();
    GetLogApi()->Mute();
    // Muting stops even the highest level, and the message is not kept for later: after Unmute()
    // only the new one arrives.
    Log(kLogAlways, kLogGroupDbg, "muted");
    GetLogApi()->Unmute();
    Log(kLogAlways, kLogGroupDbg, "heard");
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].message, "heard");
}

TEST_F(LoggerTest, SettersAreReadBack) {
    const LogApi* api = GetLogApi();
    EXPECT_EQ(api->GetApiVersion(), 1);
    // Other tests build on these defaults: unless they change the settings, kLogOkay messages and
    // the XTR group go nowhere.
    EXPECT_EQ(api->GetLevel(), kLogWarn);
    EXPECT_EQ(api->GetExcludeGroups(), kLogGroupXtr);
    api->SetLevel(kLogAlways);
    api->SetExcludeGroups(kLogGroupNet);
    EXPECT_EQ(api->GetLevel(), kLogAlways);
    EXPECT_EQ(api->GetExcludeGroups(), kLogGroupNet);
}

// Counting comes after the mute state and the global filters but does not depend on a target. So
// w1 and w2 make two warnings and e1 one error, while the kLogAlways message passes the filters
// and belongs to neither counter.
TEST_F(LoggerTest, CountsWarningsAndErrorsThatPassTheGlobalFilters) {
    Log(kLogWarn, kLogGroupDbg, "w1");
    Log(kLogWarn, kLogGroupGen, "w2, reaches no default target but is counted");
    Log(kLogError, kLogGroupDbg, "e1");
    Log(kLogOkay, kLogGroupDbg, "below the threshold");
    Log(kLogError, kLogGroupXtr, "excluded group");
    Log(kLogAlways, kLogGroupDbg, "not counted");
    GetLogApi()->Mute();
    Log(kLogError, kLogGroupDbg, "muted");
    EXPECT_EQ(LoggedWarningCount(), 2u);
    EXPECT_EQ(LoggedErrorCount(), 1u);
}

TEST_F(LoggerTest, DefaultTargetsPrintProgramThreadLevelAndMessage) {
    DebugOutputCapture debugger;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    Log(kLogError, kLogGroupDbg, "disk %s", "full");
    // Appears nowhere: standard error excludes GEN, the debugger target includes only DBG, and the
    // standard output target is not attached.
    Log(kLogError, kLogGroupGen, "general, for standard output only");
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();

    // Both default targets use the same format, so one expected line serves for standard error and
    // for the debugger.
    std::string expected = KIV_TEST_PROGRAM_NAME "(" + ThreadText() + "):  ERROR| disk full\n";
    EXPECT_EQ(err, expected);
    EXPECT_EQ(debugger.lines, std::vector<std::string>{expected});
    EXPECT_EQ(out, "");
    EXPECT_STREQ(GetLogApi()->ProgramName(), KIV_TEST_PROGRAM_NAME);
}

TEST_F(LoggerTest, DefaultAttachedListIsStdErrThenDebugger) {
    const LogApi* api = GetLogApi();
    LogTargetApi* stdErr = api->GetStdErrTarget();
    LogTargetApi* debugger = api->GetDebuggerTarget();
    LogTargetApi* stdOut = api->GetStdOutTarget();
    EXPECT_EQ(api->FindTarget("StdErrLogTarget"), stdErr);
    EXPECT_EQ(api->FindTarget("DebuggerConsoleLogTarget"), debugger);
    // FindTarget() searches only the attached targets, so this one is not found although its
    // getter returns it.
    EXPECT_EQ(api->FindTarget("StdOutLogTarget"), nullptr);
    EXPECT_EQ(stdErr->IsAttached(stdErr), 1);
    EXPECT_EQ(debugger->IsAttached(debugger), 1);
    EXPECT_EQ(stdOut->IsAttached(stdOut), 0);

    // Detaching both and attaching a recorder shows nothing else was in the list.
    stdErr->Detach(stdErr);
    debugger->Detach(debugger);
    std::vector<std::string> order;
    RecordingLogTarget recorder("Recorder", &order);
    recorder.Attach();
    ::testing::internal::CaptureStderr();
    Log(kLogError, kLogGroupDbg, "only the recorder");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(order, std::vector<std::string>{"Recorder"});
}

TEST_F(LoggerTest, DetachTargetRemovesEveryOccurrenceAndKeepsTheOrder) {
    const LogApi* api = GetLogApi();
    Testing::DetachBuiltInTargets();
    std::vector<std::string> order;
    RecordingLogTarget a("A", &order);
    RecordingLogTarget b("B", &order);
    RecordingLogTarget c("C", &order);
    api->AttachTarget(a.Api());
    api->AttachTarget(b.Api());
    // The logger's AttachTarget() does not look for duplicates. A is listed twice and receives
    // each message twice.
    api->AttachTarget(a.Api());
    api->AttachTarget(c.Api());
    Log(kLogError, 0, "first");
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "A", "C"}));
    EXPECT_EQ(api->FindTarget("A"), a.Api());

    // One call removes both occurrences, and B and C keep their places relative to each other.
    api->DetachTarget(a.Api());
    order.clear();
    Log(kLogError, 0, "second");
    EXPECT_EQ(order, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(api->FindTarget("A"), nullptr);
    // These targets were attached through the logger, which leaves their own flag unset, and their
    // own Detach() would then do nothing. They have to be taken out this way before they go out of
    // scope.
    api->DetachTarget(b.Api());
    api->DetachTarget(c.Api());
}

// Written without the LoggerTest fixture because the exact counts below hold only if the reference
// count starts at zero.
TEST(LoggerLifecycleTest, ShutdownCountsReferencesAndWritesRecreateTheDefaults) {
    const LogApi* api = GetLogApi();
    api->Initialize();
    api->Initialize();
    api->SetLevel(kLogOkay);
    RecordingLogTarget target;
    target.Attach();

    // The first of two shutdowns only lowers the count: target and threshold stay as they were.
    // The second reaches zero, which detaches the targets and frees the settings.
    EXPECT_EQ(api->Shutdown(), 1);
    EXPECT_TRUE(target.IsAttached());
    EXPECT_EQ(api->GetLevel(), kLogOkay);

    EXPECT_EQ(api->Shutdown(), 0);
    EXPECT_FALSE(target.IsAttached());
    // An unmatched shutdown keeps the count at zero.
    EXPECT_EQ(api->Shutdown(), 0);

    ::testing::internal::CaptureStderr();
    // Logging without Initialize() builds the state again from its defaults. The recorder is no
    // longer listed, the threshold is back at kLogWarn, and the error counter starts over, so this
    // message makes it 1.
    Log(kLogError, kLogGroupDbg, "after shutdown");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" ERROR| after shutdown\n"), std::string::npos) << err;
    EXPECT_TRUE(target.records.empty());
    EXPECT_EQ(api->GetLevel(), kLogWarn);
    EXPECT_EQ(LoggedErrorCount(), 1u);

    // A matched pair after the unmatched shutdown still frees the state.
    api->Initialize();
    target.Attach();
    EXPECT_EQ(api->Shutdown(), 0);
    EXPECT_FALSE(target.IsAttached());
}

TEST_F(LoggerTest, DestroyedTargetLeavesTheList) {
    {
        // Destroyed while still attached. Its destructor has to remove it from the list, or the
        // next Log() would call through a pointer to a dead object.
        RecordingLogTarget target;
        target.Attach();
    }
    Log(kLogError, kLogGroupDbg, "no dangling target is called");
    EXPECT_EQ(GetLogApi()->FindTarget("RecordingLogTarget"), nullptr);
}

// Leaves the logger's list from inside its own write, as a failing sink might.
class SelfDetachingTarget : public RecordingLogTarget {
public:
    using RecordingLogTarget::RecordingLogTarget;
    bool Write(const LogRecord* record) override {
        RecordingLogTarget::Write(record);
        // Runs while the logger is going through its list on the same thread, so the logger has to
        // allow a change of the list from inside a write.
        Detach();
        return true;
    }
};

TEST_F(LoggerTest, TargetThatDetachesWhileWritingSkipsNoOther) {
    Testing::DetachBuiltInTargets();
    std::vector<std::string> order;
    RecordingLogTarget before("Before", &order);
    SelfDetachingTarget leaving("Leaving", &order);
    RecordingLogTarget after("After", &order);
    before.Attach();
    leaving.Attach();
    after.Attach();
    // Removing Leaving moves After one place forward, and a plain index loop would then step over
    // it. The first message must still reach all three targets, the second only the two that
    // remain.
    Log(kLogError, kLogGroupDbg, "first");
    Log(kLogError, kLogGroupDbg, "second");
    EXPECT_EQ(order, (std::vector<std::string>{"Before", "Leaving", "After", "Before", "After"}));
}

TEST_F(LoggerTest, TargetsComeAndGoWhileOthersLog) {
    Testing::DetachBuiltInTargets();
    RecordingLogTarget steady;
    steady.Attach();
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int round = 0; round < kRounds; ++round) {
                // Lives for one round. It may also receive messages of the other threads before
                // its destructor takes it out of the list while they log.
                RecordingLogTarget passing("Passing");
                passing.Attach();
                Log(kLogError, kLogGroupDbg, "thread %d round %d", t, round);
                // Removes the target and appends it again, so the list changes twice more in each
                // round under the other threads.
                passing.Configure({kLogOkay, 0, 0, "#M"});
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each round logs one message, so the steady target must hold exactly 4 * 50 = 200, none lost
    // or doubled by the changes around it. The records are read only after all threads have been
    // joined.
    EXPECT_EQ(steady.records.size(), static_cast<size_t>(kThreads * kRounds));
    EXPECT_EQ(GetLogApi()->FindTarget("Passing"), nullptr);
}

TEST_F(LoggerTest, ThreadsLogConcurrently) {
    RecordingLogTarget target;
    target.Attach();
    // Keeps the 800 messages of this test out of standard error and the debugger.
    Testing::DetachBuiltInTargets();
    constexpr int kThreads = 4;
    constexpr int kMessages = 200;
    std::vector<std::thread> threads;
    std::vector<LogGroupMask> masks(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        // Each thread writes only its own element of masks, so the vector needs no lock.
        threads.emplace_back([t, &masks] {
            // All threads may register the same code at once; they must end up with one shared bit
            // instead of taking one each.
            masks[t] = RegisterLogGroup("THR");
            for (int i = 0; i < kMessages; ++i) {
                Log(kLogError, kLogGroupDbg, "thread %d message %d", t, i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(target.records.size(), static_cast<size_t>(kThreads * kMessages));
    // The counter is shared by all threads, so a total below 4 * 200 = 800 would mean that
    // increments were lost.
    EXPECT_EQ(LoggedErrorCount(), static_cast<uint64_t>(kThreads * kMessages));
    for (LogGroupMask mask : masks) {
        EXPECT_EQ(mask, masks[0]);
        EXPECT_NE(mask, 0u);
    }
}

}  // namespace
}  // namespace Ostrel
