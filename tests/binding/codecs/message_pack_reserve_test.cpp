#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "binding/codecs/message_pack_reader.h"
#include "common/memory.h"
#include "tests/binding/heap_counters.h"

namespace Ostrel {
namespace {

// Array headers announce counts the data cannot hold; room made for them ahead of the elements
// must stay small, or a short input nesting such headers would hold gigabytes.
TEST(MessagePackReserveTest, AnnouncedCountsDoNotReserveBeyondTheData) {
    std::vector<uint8_t> data;
    for (int level = 0; level < 200; ++level) {
        data.insert(data.end(), {0xDD, 0xFF, 0xFF, 0xFF, 0xFF});
    }
    data.insert(data.end(), {0x01, 0x02, 0x03});
    // Fresh counters: the peak is then this read's own, whatever earlier cases left behind (a
    // difference against an older peak measures nothing, or wraps once older blocks are freed).
    InitMemory();
    uint32_t consumed = 0;
    BindingResult result =
        ReadMessagePack(consumed, data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    EXPECT_EQ(consumed, data.size());
    EXPECT_LT(Testing::HeapCounter(kPeakBytes), 2u * 1024 * 1024);

    // The innermost array holds what the data had.
    const BindingProperty* inner = &result.value;
    for (int level = 0; level < 199; ++level) {
        inner = &inner->GetElement(0);
    }
    ASSERT_EQ(inner->Size(), 3u);
    EXPECT_EQ(inner->GetElement(2).GetSigned(), 3);
}

}  // namespace
}  // namespace Ostrel
