#include "plugin/internal/stream_read_limits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace Ostrel::Internal {
namespace {

using namespace std::chrono_literals;

TEST(StreamReadLimitsTest, ReadsEndWhenTheyBringTooLittleForTheirNumberOrTheirTime) {
    constexpr uint64_t kKiB = 1u << 10;
    constexpr uint64_t kMiB = 1u << 20;
    const struct {
        const char* what;
        StreamReadProgress progress;
        bool again;
    } cases[] = {
        {"nothing read yet", {0, 0, 0, 0s}, true},
        // Reads that bring bytes: 256 free, then one per 8 bytes of body.
        {"a byte a read, the last one allowed", {292, 292, 4, 1s}, true},
        {"a byte a read, one too many", {293, 293, 5, 1s}, false},
        {"the free reads, used up", {256, 7, 7, 1s}, true},
        {"the free reads, one past", {257, 7, 7, 1s}, false},
        {"one more read per 8 bytes", {257, 8, 8, 1s}, true},
        {"pieces averaging 8 bytes, at the ceiling", {8 * kMiB, 64 * kMiB, 8, 1ms}, true},
        {"averaging 8 bytes, 256 reads over", {8 * kMiB + 256, 64 * kMiB, 8, 1ms}, true},
        {"averaging 8 bytes, 257 reads over", {8 * kMiB + 257, 64 * kMiB, 8, 1ms}, false},
        {"a byte and 15 bytes in turn", {2 * kMiB, 16 * kMiB, 15, 1ms}, true},
        {"32-byte pieces past 16 KiB", {2 * kKiB, 64 * kKiB, 32, 1ms}, true},
        {"16-byte pieces past 5 KiB", {1 * kKiB, 16 * kKiB, 16, 1ms}, true},
        {"full pieces, the whole ceiling", {16 * kKiB, 64 * kMiB, 4096, 0s}, true},
        // Empty reads cost nothing but time: thousands of them in a short stall are read on.
        {"a short stall of many empty reads", {1, 9, 0, 10ms}, true},
        {"a stall just under the limit", {1, 9, 0, kMaxStreamStall - 1ns}, true},
        {"a stall at the limit", {1, 9, 0, kMaxStreamStall}, false},
        {"a stall from the first read on", {0, 0, 0, kMaxStreamStall}, false},
        {"a trickle under 8 bytes for the whole stretch", {5, 13, 7, kMaxStreamStall}, false},
        {"8 bytes at the end of a long stretch", {6, 17, 8, 5min}, true},
        {"a stall late in a large body", {20000, 40 * kMiB, 0, kMaxStreamStall}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MayReadStreamAgain(c.progress), c.again) << c.what;
    }
}

TEST(StreamReadLimitsTest, EightNewBytesStartTheNextStretch) {
    const struct {
        uint64_t stretchBytes;
        bool ends;
    } cases[] = {{0, false}, {1, false}, {7, false}, {8, true}, {4096, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(EndsStreamStretch({100, 1000, c.stretchBytes, 1s}), c.ends) << c.stretchBytes;
    }
}

}  // namespace
}  // namespace Ostrel::Internal
