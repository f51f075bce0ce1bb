/*
 * Tests the table that gives each three-character log group code one bit of a 64-bit mask, and the
 * conversion of a mask back to text. Codes added by one test stay in the table for the next, so
 * new bits are compared with each other instead of with fixed numbers.
 */
#include "common/log_groups.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Ostrel {
namespace {

struct KnownCodeCase {
    const char* code;
    LogGroupMask mask;
};

TEST(LogGroupsTest, KnownCodesHaveTheirBits) {
    // Only the first three characters of a code count: "DBGX" finds DBG and "LOCAL" finds LOC.
    // Null and empty codes give 0.
    const KnownCodeCase cases[] = {
        {"DBG", 1},  {"GEN", 2},     {"XTR", 4},   {"TST", 128}, {"LOC", 256},
        {"DBGX", 1}, {"LOCAL", 256}, {nullptr, 0}, {"", 0},
    };
    for (const KnownCodeCase& c : cases) {
        // No case expects 99, so a call that leaves the mask untouched fails.
        LogGroupMask mask = 99;
        GetLogApi()->GetGroupMask(&mask, c.code);
        EXPECT_EQ(mask, c.mask) << (c.code != nullptr ? c.code : "(null)");
    }
}

TEST(LogGroupsTest, NewCodesTakeTheNextBitOnce) {
    LogGroupMask first = RegisterLogGroup("NW1");
    LogGroupMask second = RegisterLogGroup("NW2");
    ASSERT_NE(first, 0u);
    EXPECT_GT(first, LogGroupMask{256});
    EXPECT_EQ(second, first << 1);
    EXPECT_EQ(RegisterLogGroup("NW1"), first);
    EXPECT_EQ(RegisterLogGroup("NW1 and more"), first);
    EXPECT_EQ(RegisterLogGroup("NW2"), second);
}

// The code FillGroupTable registers i-th.
std::string FillCode(int i) {
    return {static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26), 'z'};
}

// How many codes the table holds now: earlier cases of the process may have added some.
int RegisteredGroupCount() {
    char text[1024];
    GroupsToText(text, sizeof text, ~LogGroupMask{0});
    int count = 0;
    std::string rest = text;
    while (!rest.empty()) {
        const size_t semicolon = rest.find(';');
        if (rest.substr(0, semicolon) != "???") {
            ++count;
        }
        // The last entry has no semicolon after it. Adding 1 to npos would wrap to 0 and the loop
        // would never end.
        rest = semicolon == std::string::npos ? std::string() : rest.substr(semicolon + 1);
    }
    return count;
}

// Registers codes until the table is full; true when it behaved as a full table should.
bool FillGroupTable() {
    const int registered = RegisteredGroupCount();
    const int free = static_cast<int>(kLogGroupCount) - registered;
    int taken = 0;
    for (int i = 0; i < 100; ++i) {
        if (RegisterLogGroup(FillCode(i).c_str()) != 0) {
            ++taken;
        }
    }
    char text[512];
    GroupsToText(text, sizeof text, ~LogGroupMask{0});
    std::string joined = text;
    const std::string last = FillCode(free - 1);
    // A full table refuses new codes but still finds those it holds, from the first added to the
    // one on bit 63.
    return free > 0 && taken == free && RegisterLogGroup("new") == 0 &&
           RegisterLogGroup("aaz") == (LogGroupMask{1} << registered) &&
           RegisterLogGroup(last.c_str()) == (LogGroupMask{1} << 63) &&
           joined.starts_with("DBG;GEN;XTR;PRF;MEM;DSK;NET;TST;LOC;") &&
           joined.find(";aaz;") != std::string::npos && joined.ends_with(";" + last);
}

// Runs in a child process: filling the table would leak into every later test.
TEST(LogGroupsTest, FullTableGivesMaskZero) {
    // The exit code carries the result, since the parent process cannot see the child's variables.
    EXPECT_EXIT(std::exit(FillGroupTable() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

struct GroupsTextCase {
    LogGroupMask mask;
    uint32_t size;
    const char* expected;
};

TEST(LogGroupsTest, GroupsToTextJoinsCodesBySemicolon) {
    const GroupsTextCase cases[] = {
        {5, 64, "DBG;XTR"},
        {0, 64, ""},
        {LogGroupMask{1} << 40, 64, "???"},
        {1 | (LogGroupMask{1} << 8), 64, "DBG;LOC"},
        {3, 4, "DBG"},  // every character needs room for the zero after it
        {3, 6, "DBG;G"},
        {3, 1, ""},
    };
    for (const GroupsTextCase& c : cases) {
        char buffer[64];
        // Keeps a leftover zero byte from passing for the one GroupsToText() has to write.
        std::memset(buffer, 'x', sizeof buffer);
        GetLogApi()->GroupsToText(buffer, c.size, c.mask);
        EXPECT_STREQ(buffer, c.expected) << "mask " << c.mask << " size " << c.size;
    }
}

}  // namespace
}  // namespace Ostrel
