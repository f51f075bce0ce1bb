#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstring>
#include <vector>

namespace Ostrel::Platform {
namespace {

bool Aligned(const void* base, size_t size) {
    return (reinterpret_cast<uintptr_t>(base) & (size - 1)) == 0;
}

// Every byte of a region must be writable, and it must start cleared.
void ExpectUsable(void* base, size_t size) {
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(Aligned(base, size));
    auto* bytes = static_cast<unsigned char*>(base);
    for (size_t offset = 0; offset < size; offset += 4096) {
        EXPECT_EQ(bytes[offset], 0u) << offset;
        bytes[offset] = 0xA5;
    }
    EXPECT_EQ(bytes[size - 1], 0u);
    bytes[size - 1] = 0x5A;
}

std::vector<void*> MapUsable(int count, size_t size) {
    std::vector<void*> regions;
    for (int i = 0; i < count; ++i) {
        regions.push_back(MapAlignedRegion(size));
        ExpectUsable(regions.back(), size);
    }
    return regions;
}

void UnmapAll(const std::vector<void*>& regions, size_t size) {
    for (void* region : regions) {
        UnmapRegion(region, size);
    }
}

// Maps read-write memory exactly at the address, without replacing anything there; null when
// the system will not.
void* MapExactlyAt(void* address, size_t size) {
#if defined(_WIN32)
    return VirtualAlloc(address, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#elif defined(MAP_FIXED_NOREPLACE)
    void* mapped = mmap(address, size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (mapped != MAP_FAILED && mapped != address) {
        munmap(mapped, size);  // a kernel that took the address as a mere hint
    }
    return mapped == address ? mapped : nullptr;
#else
    (void)address;
    (void)size;
    return nullptr;
#endif
}

void UnmapExactly(void* address, size_t size) {
#if defined(_WIN32)
    (void)size;
    VirtualFree(address, 0, MEM_RELEASE);
#else
    munmap(address, size);
#endif
}

TEST(VirtualMemoryTest, RegionsAreAlignedClearedAndWritableThroughRepeatedReuse) {
    for (size_t size : {size_t{65536}, size_t{131072}}) {
        for (int round = 0; round < 3; ++round) {
            UnmapAll(MapUsable(20, size), size);
        }
    }
}

TEST(VirtualMemoryTest, ALargerRegionKeepsItsAlignmentWhereSmallerOnesWereReleased) {
    constexpr size_t kSmall = 65536;
    constexpr size_t kLarge = 2 * kSmall;
    auto* large = static_cast<unsigned char*>(MapAlignedRegion(kLarge));
    ExpectUsable(large, kLarge);
    // Given back in two halves on purpose, though regions are meant to go back whole: the upper
    // half is aligned only to the small size, and larger regions must stay aligned after it.
    UnmapRegion(large + kSmall, kSmall);
    UnmapRegion(large, kSmall);
    UnmapAll(MapUsable(3, kLarge), kLarge);
}

TEST(VirtualMemoryTest, AnAddressTakenSinceItsReleaseIsLeftAlone) {
    constexpr size_t kSize = 65536;
    void* released = MapAlignedRegion(kSize);
    ExpectUsable(released, kSize);
    UnmapRegion(released, kSize);
    // Someone else maps the freed range before the next region is asked for. Without replacing
    // anything: the range may have been taken meanwhile, and then there is nothing to check.
    void* other = MapExactlyAt(released, kSize);
    if (other == nullptr) {
        GTEST_SKIP() << "the released range could not be mapped again without replacing";
    }
    std::memset(other, 0x77, kSize);

    std::vector<void*> regions = MapUsable(4, kSize);
    for (void* region : regions) {
        EXPECT_NE(region, other);
    }
    const auto* bytes = static_cast<const unsigned char*>(other);
    for (size_t offset = 0; offset < kSize; ++offset) {
        ASSERT_EQ(bytes[offset], 0x77u) << offset;
    }
    UnmapAll(regions, kSize);
    UnmapExactly(other, kSize);
}

}  // namespace
}  // namespace Ostrel::Platform
