#include "plugin/internal/stream_read_limits.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Ostrel::Internal {
namespace {

TEST(StreamReadLimitsTest, ReadsEndWhenTheyBringTooLittle) {
    constexpr uint64_t kMiB = 1u << 20;
    const struct {
        uint64_t reads;
        uint64_t bytes;
        uint32_t emptyReads;
        bool again;
    } cases[] = {
        {0, 0, 0, true},
        {63, 0, 63, true},  // empty reads in a row, up to the bound
        {64, 0, 64, false},
        {500, 40000, 63, true},  // an empty run late in a body
        {500, 40000, 64, false},
        {255, 0, 0, true},  // the free reads
        {256, 0, 0, false},
        {256, 64, 0, true},  // one more per 64 bytes of body
        {257, 64, 0, false},
        {260, 259, 0, false},  // one byte a read ends after 260 reads
        {259, 259, 0, true},
        {16384, 64 * kMiB, 0, true},    // the largest body in full reads
        {1 << 20, 64 * kMiB, 0, true},  // and in 64-byte reads
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MayReadStreamAgain(c.reads, c.bytes, c.emptyReads), c.again)
            << c.reads << " reads, " << c.bytes << " bytes, " << c.emptyReads << " empty";
    }
}

}  // namespace
}  // namespace Ostrel::Internal
