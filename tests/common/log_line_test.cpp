/*
 * Checks the text the log API builds from a record: whole lines from a format with # tokens, level
 * names and timestamps. A sample record with fixed date, level and groups makes the expected lines
 * exact, while message, format and buffer size vary. The cases cover both what a token expands to
 * and where the text is cut when the buffer is small.
 */
#include "common/log_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "platform/process.h"
#include "tests/common/recording_log_target.h"

namespace Ostrel {
namespace {

LogRecord SampleRecord(const char* message) {
    return LogRecord{2026, 12, 19, 1, 2, 3, 45, kLogError, kLogGroupDbg | kLogGroupXtr, message};
}

std::string Line(const char* format, const char* message = "hello", uint32_t size = 4096) {
    LogRecord record = SampleRecord(message);
    std::string buffer(size, 'x');
    GetLogApi()->FormatLine(buffer.data(), size, format, &record);
    // Going through c_str() ends the result at the first zero; the buffer itself would bring along
    // the 'x' filling behind it.
    return buffer.c_str();
}

struct TokenCase {
    const char* format;
    const char* message;
    const char* expected;
};

TEST(LogLineTest, ReplacesTokens) {
    // A doubled # prints one, an unknown token prints its own character, and a lone # at the end
    // prints nothing. The closing newline depends on the finished line: "#M." with "two\n\n" ends
    // in a dot and so gets one more.
    const TokenCase cases[] = {
        {"#D", "hello", "2026-12-19T01:02:03.045\n"},
        {"#L| #M", "hello", " ERROR| hello\n"},
        {"[#G]", "hello", "[DBG;XTR]\n"},
        {"100##", "hello", "100#\n"},
        {"#q#Z#1", "hello", "qZ1\n"},
        {"ends in #", "hello", "ends in \n"},
        {"", "hello", "\n"},
        {"#M", "line\n", "line\n"},  // no second newline
        {"#M", "", "\n"},
        {"#M.", "two\n\n", "two\n\n.\n"},
        {"#D| #L| #G| #M", "m", "2026-12-19T01:02:03.045|  ERROR| DBG;XTR| m\n"},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(Line(c.format, c.message), c.expected) << "format \"" << c.format << "\"";
    }
}

TEST(LogLineTest, ProgramThreadAndElapsedTokens) {
    char thread[32];
    std::snprintf(thread, sizeof thread, "%p", Platform::CurrentThreadId());
    EXPECT_EQ(Line("#E(#T)"), std::string(KIV_TEST_PROGRAM_NAME "(") + thread + ")\n");
    std::string elapsed = Line("#H");
    // The elapsed time differs from run to run, so only its shape can be checked.
    EXPECT_TRUE(std::regex_match(elapsed, std::regex("[0-9]{6}\\.[0-9]{3}\n"))) << elapsed;
    // Ends with a matched pair because Shutdown() frees the logger's state only when the reference
    // count drops to zero.
    GetLogApi()->Initialize();
    GetLogApi()->Shutdown();
}

struct CutCase {
    uint32_t size;
    const char* format;
    const char* expected;
};

TEST(LogLineTest, KeepsTwoBytesBackAndEndsInOneNewline) {
    // Size 8 leaves 8 - 2 = 6 characters before the newline and the zero. Size 2 holds just those
    // two, and size 1 only the zero.
    const CutCase cases[] = {
        {8, "abcdefghij", "abcdef\n"},
        {8, "#M", "helloh\n"},  // message "hellohello": six characters fit
        {8, "abcde\n", "abcde\n"},
        {8, "abcdef\nxyz", "abcdef\n"},
        {2, "abc", "\n"},
        {1, "abc", ""},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(Line(c.format, "hellohello", c.size), c.expected)
            << "size " << c.size << " format \"" << c.format << "\"";
    }
}

TEST(LogLineTest, LevelNamesAreSixCharacters) {
    const char* const names[] = {"  OKAY", "  WARN", " ERROR", "ALWAYS"};
    for (int32_t level = 0; level < 4; ++level) {
        EXPECT_STREQ(GetLogApi()->LevelName(level), names[level]);
    }
    // A level outside 0 to 3 still yields six characters, which keeps the columns of a line
    // aligned.
    EXPECT_EQ(std::string(GetLogApi()->LevelName(7)).size(), 6u);
    EXPECT_EQ(std::string(GetLogApi()->LevelName(-1)).size(), 6u);
}

TEST(LogLineTest, TimestampsReportLengthOrCut) {
    const int32_t fields[7] = {2026, 12, 19, 1, 2, 3, 45};
    char buffer[64];
    EXPECT_EQ(GetLogApi()->FormatTimestamp(buffer, sizeof buffer, fields), 23);
    EXPECT_STREQ(buffer, "2026-12-19T01:02:03.045");
    EXPECT_EQ(GetLogApi()->FormatFileTimestamp(buffer, sizeof buffer, fields), 19);
    EXPECT_STREQ(buffer, "2026-12-19T01-02-03");
    // A cut is reported as -1, but the buffer stays usable: size 10 holds nine characters and the
    // zero.
    EXPECT_EQ(GetLogApi()->FormatTimestamp(buffer, 10, fields), -1);
    EXPECT_STREQ(buffer, "2026-12-1");
    // The 19 characters need 20 bytes with the zero, so size 19 is one short.
    EXPECT_EQ(GetLogApi()->FormatFileTimestamp(buffer, 20, fields), 19);
    EXPECT_EQ(GetLogApi()->FormatFileTimestamp(buffer, 19, fields), -1);
}

}  // namespace
}  // namespace Ostrel
