#include "binding/value/pool_observer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Ostrel {
namespace {

void Ignore(const void*, uint32_t, uint32_t) {}

// The table is read from another program: only one of this build's layout is used.
TEST(PoolObserverTest, ATableIsTakenOnlyWithThisBuildsSizeAndVersion) {
    constexpr uint32_t kSize = sizeof(PoolObserver);
    struct Case {
        const char* what;
        PoolObserver offered;
        bool accepted;
    };
    const Case cases[] = {
        {"this build's", {kSize, kPoolObserverVersion, &Ignore}, true},
        {"a smaller table", {kSize - 4, kPoolObserverVersion, &Ignore}, false},
        {"a larger table", {kSize + 8, kPoolObserverVersion, &Ignore}, false},
        {"the next version", {kSize, kPoolObserverVersion + 1, &Ignore}, false},
        {"no function", {kSize, kPoolObserverVersion, nullptr}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AcceptPoolObserver(&c.offered) != nullptr, c.accepted) << c.what;
    }
    EXPECT_EQ(AcceptPoolObserver(nullptr), nullptr);
}

}  // namespace
}  // namespace Ostrel
