/*
 * Checks the assertion message at three levels: the bare formatter, the report that goes through
 * the logger, and the fatal path that ends the process. The same message layout is expected in all
 * three.
 */
#include "common/assertion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/common/recording_log_target.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;

struct MessageCase {
    const char* expression;
    const char* file;
    int32_t line;
    const char* function;
    const char* description;
    const char* expected;
};

TEST(AssertionTest, FormatWritesOnlyThePartsPresent) {
    // An empty string counts as absent, just like a null pointer, and a negative line is printed
    // as it is. Separators belong to the parts, so a message with just a file and line ends in a
    // blank line, and a lone description follows four newlines.
    const MessageCase cases[] = {
        {"KSQ-8B4DC795", nullptr, 0, nullptr, nullptr,
         "Assertion failed!\n\nExpression: KSQ-8B4DC795"},
        {nullptr, "loot.cpp", 12, nullptr, nullptr,
         "Assertion failed!\n\nFile: loot.cpp\nLine: 12\n\n"},
        {"x > 0", "a.cpp", -7, "Run", "must be positive",
         "Assertion failed!\n\nFile: a.cpp\nLine: -7\n\nFunction: Run\n\nExpression: x > 0"
         "\n\nDescription: must be positive"},
        {"", "", 0, "", "", "Assertion failed!\n\n"},
        {"e", nullptr, 0, nullptr, "", "Assertion failed!\n\nExpression: e"},
        {nullptr, nullptr, 0, nullptr, "only a description",
         "Assertion failed!\n\n\n\nDescription: only a description"},
    };
    for (const MessageCase& c : cases) {
        EXPECT_EQ(FormatAssertionMessage(c.expression, c.file, c.line, c.function, c.description),
                  c.expected);
    }
}

TEST_F(LoggerTest, ReportAssertionLogsTheTextAtError) {
    Testing::RecordingLogTarget target;
    // The target must be attached before the report, or it would have no record to examine.
    target.Attach();
    ReportAssertion("KSQ-6D828C10", nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].level, kLogError);
    EXPECT_EQ(target.records[0].groups, kLogGroupDbg);
    EXPECT_EQ(target.records[0].message, "Assertion failed!\n\nExpression: KSQ-6D828C10");
    EXPECT_EQ(LoggedErrorCount(), 1u);
}

TEST(AssertionDeathTest, FatalFaultReportsTheCodeAndAborts) {
    // The statement runs in a child process, so the abort does not end the test run; the matcher
    // looks at what that child wrote to stderr.
    EXPECT_DEATH(
        FatalFault(kFaultUuidCreate),
        ::testing::HasSubstr("):  ERROR| Assertion failed!\n\nExpression: KSQ-8B4DC795\n"));
}

}  // namespace
}  // namespace Ostrel
