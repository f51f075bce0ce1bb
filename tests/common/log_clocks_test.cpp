#include "common/log_clocks.h"

#include <gtest/gtest.h>

namespace Ostrel {
namespace {

// The clock starts at its first call, which another test may have made long before (any log
// line reads it), so only its direction and its scale are checked: a counter read without the
// frequency's reciprocal would step by millions between two calls.
TEST(LogClocksTest, ElapsedSecondsNeverGoesBackAndCountsSeconds) {
    double first = ElapsedSeconds();
    EXPECT_GE(first, 0.0);
    double previous = first;
    for (int i = 0; i < 1000; ++i) {
        double now = ElapsedSeconds();
        EXPECT_GE(now, previous);
        previous = now;
    }
    EXPECT_LT(previous - first, 1.0);
}

TEST(LogClocksTest, FrequencyIsPositiveAndStable) {
    int64_t frequency = GetPerformanceFrequency();
    EXPECT_GT(frequency, 0);
    EXPECT_EQ(GetPerformanceFrequency(), frequency);
}

TEST(LogClocksTest, LocalTimeFieldsAreInRange) {
    int32_t fields[kLocalTimeFieldCount];
    GetLocalTimeFields(fields);
    EXPECT_GE(fields[0], 2000);
    EXPECT_TRUE(fields[1] >= 1 && fields[1] <= 12);
    EXPECT_TRUE(fields[2] >= 1 && fields[2] <= 31);
    EXPECT_TRUE(fields[3] >= 0 && fields[3] <= 23);
    EXPECT_TRUE(fields[4] >= 0 && fields[4] <= 59);
    EXPECT_TRUE(fields[5] >= 0 && fields[5] <= 60);
    EXPECT_TRUE(fields[6] >= 0 && fields[6] <= 999);
}

}  // namespace
}  // namespace Ostrel
