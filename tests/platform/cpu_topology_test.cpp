/*
 * Checks how logical processors are grouped into cores, and how those cores are offered as 32-bit
 * affinity masks cut down to what the process may use. Grouping, mask queries and the APIC bit
 * count run on made-up tables, and the reader of kernel topology files runs on a directory tree
 * built for the test. The remaining tests ask the real machine, so they assert relations between
 * results rather than fixed values.
 */
#include "platform/cpu_topology.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>

namespace Ostrel::Platform {
namespace {

using ::testing::ElementsAre;

// Each pair is a processor number and a core key. Processors with equal keys share one mask, and
// the masks come out in the order their keys first appear.
TEST(CpuTopologyTest, GroupsProcessorsByCoreInOrderOfAppearance) {
    const std::vector<LogicalProcessor> processors = {
        {0, 7}, {1, 3}, {2, 7}, {3, 3}, {4, 9}, {31, 9}, {32, 7}, {40, 11},
    };
    // Key 7 holds processors 0 and 2, giving 0x5; key 3 holds 1 and 3, giving 0xA; key 9 holds 4
    // and 31. Processor 32 is left out of key 7's mask, and 40 is alone under key 11, so that core
    // is dropped rather than listed with an empty mask.
    EXPECT_THAT(GroupIntoCores(processors), ElementsAre(0x5u, 0xAu, 0x80000010u));
    EXPECT_TRUE(GroupIntoCores({}).empty());
    EXPECT_TRUE(GroupIntoCores({{33, 0}}).empty());  // beyond what 32-bit masks hold
}

TEST(CpuTopologyTest, CoreQueriesHonourTheProcessMask) {
    struct Case {
        uint32_t processMask;
        uint32_t inAffinity;
        uint32_t masks[4];  // cores 0 to 2, then one past the last
    };
    // Process mask 0x5 keeps processor 0 of core 0x3 and processor 2 of core 0xC, but nothing of
    // 0x30: two cores are usable, with masks 0x1 and 0x4. Mask 0x40 meets no core, so the usable
    // count is 0 while CountCores still says 3.
    const Case cases[] = {
        {0xFFFFFFFFu, 3, {0x3, 0xC, 0x30, 0}},
        {0x5, 2, {0x1, 0x4, 0, 0}},
        {0x3, 1, {0x3, 0, 0, 0}},
        {0x40, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const CoreMaskTopology topology({0x3, 0xC, 0x30}, c.processMask);
        EXPECT_EQ(topology.CountProcessorPackages(), 0u);
        EXPECT_EQ(topology.CountCores(), 3u);
        EXPECT_EQ(topology.CountCoresInProcessAffinity(), c.inAffinity) << c.processMask;
        for (uint32_t core = 0; core < 4; ++core) {
            EXPECT_EQ(topology.CoreAffinityMask(core), c.masks[core]) << c.processMask;
        }
        EXPECT_EQ(topology.CoreAffinityMask(0xFFFFFFFFu), 0u);
    }

    // The trivial topology shows the process as one core and does not check the index: 5 returns
    // the full process mask, where CoreMaskTopology gives 0 past its last core.
    const TrivialCpuTopology trivial(0x6);
    EXPECT_EQ(trivial.CountProcessorPackages(), 1u);
    EXPECT_EQ(trivial.CountCoresInProcessAffinity(), 1u);
    EXPECT_EQ(trivial.CountCores(), 1u);
    EXPECT_EQ(trivial.CoreAffinityMask(0), 0x6u);
    EXPECT_EQ(trivial.CoreAffinityMask(5), 0x6u);
}

TEST(CpuTopologyTest, ApicThreadBitsFromCpuidCounts) {
    struct Case {
        uint32_t logical;
        uint32_t cores;
        uint32_t bits;
    };
    // The result is how many low APIC id bits tell the threads of one core apart. 16 logical over
    // 8 cores is 2 threads, so 1 bit; 3 over 1 needs 2 bits, since 1 bit numbers only two threads.
    // A zero count, or more cores than logical processors, gives 0.
    const Case cases[] = {{1, 1, 0}, {2, 1, 1},  {4, 1, 2}, {3, 1, 2}, {16, 8, 1},
                          {6, 6, 0}, {12, 6, 1}, {0, 1, 0}, {8, 0, 0}, {2, 4, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(ApicThreadBits(c.logical, c.cores), c.bits) << c.logical << "/" << c.cores;
    }
}

class KernelTopologyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test processes run side by side: each takes the first name it creates itself.
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        for (int attempt = 0; root_.empty(); ++attempt) {
            ASSERT_LT(attempt, 10000);
            const std::filesystem::path candidate = temp / ("kiv-cpu-" + std::to_string(attempt));
            // True comes back only to the process that made the directory, so checking and
            // claiming the name are one step. Testing for existence first would let two processes
            // settle on the same name.
            if (std::filesystem::create_directory(candidate)) {
                root_ = candidate;
            }
        }
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // A null argument leaves its file out but still creates the topology directory, so the reader
    // meets a CPU with partial data.
    void AddCpu(int number, const char* package, const char* core) {
        const std::filesystem::path topology =
            root_ / ("cpu" + std::to_string(number)) / "topology";
        std::filesystem::create_directories(topology);
        if (package != nullptr) {
            std::ofstream(topology / "physical_package_id") << package << "\n";
        }
        if (core != nullptr) {
            std::ofstream(topology / "core_id") << core << "\n";
        }
    }

    std::filesystem::path root_;
};

TEST_F(KernelTopologyTest, ReadsPackagesAndCores) {
    AddCpu(0, "0", "0");
    AddCpu(1, "0", "1");
    AddCpu(2, "0", "0");
    AddCpu(3, "1", "0");      // the same core number in another package is another core
    AddCpu(4, "0", nullptr);  // offline: no core number
    AddCpu(6, nullptr, "1");  // no package number: package 0
    AddCpu(33, "0", "5");     // beyond 32-bit masks
    // Starts with "cpu" but carries no number, so it must not be read as a processor.
    std::filesystem::create_directories(root_ / "cpufreq");

    const std::vector<LogicalProcessor> processors = ReadKernelProcessors(root_.string());
    ASSERT_EQ(processors.size(), 5u);
    // Processors 0 and 2 form 0x5, 1 and 6 share core 1 of package 0 as 0x42, and 3 stands alone
    // as 0x8. There is no cpu5, so finding 6 also shows that a gap in the numbers does not end the
    // scan.
    EXPECT_THAT(GroupIntoCores(processors), ElementsAre(0x5u, 0x42u, 0x8u));
    EXPECT_TRUE(ReadKernelProcessors((root_ / "missing").string()).empty());
}

// Returns the calling thread's mask cut to processors 0 to 31, so it compares directly with the
// library's 32-bit masks.
uint32_t ThreadAffinity() {
#if defined(_WIN32)
    // A thread's mask can only be read by setting it: set the process's and keep the old one.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    EXPECT_NE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system), 0);
    const DWORD_PTR thread = SetThreadAffinityMask(GetCurrentThread(), process);
    EXPECT_NE(thread, 0u);
    SetThreadAffinityMask(GetCurrentThread(), thread);
    return static_cast<uint32_t>(thread & 0xFFFFFFFFu);
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process id 0 stands for the calling thread here.
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    uint32_t mask = 0;
    for (uint32_t i = 0; i < 32; ++i) {
        mask |= CPU_ISSET(i, &set) ? 1u << i : 0;
    }
    return mask;
#endif
}

TEST(SystemCpuTopologyTest, DescribesThisMachine) {
    const uint32_t processMask = ProcessAffinityMask();
    EXPECT_NE(processMask, 0u);
    // This relies on the test's thread not being narrowed: a thread left pinned by an earlier test
    // would make the two masks differ.
    EXPECT_EQ(processMask, ThreadAffinity());

    const std::unique_ptr<CpuTopology> topology = CreateCpuTopology();
    ASSERT_NE(topology, nullptr);
    EXPECT_GE(topology->CountCores(), 1u);
    EXPECT_LE(topology->CountCores(), 32u);
    EXPECT_GE(topology->CountCoresInProcessAffinity(), 1u);
    EXPECT_LE(topology->CountCoresInProcessAffinity(), topology->CountCores());
    // Gathers the processors handed out so far. No mask may leave the process mask or overlap an
    // earlier one, and together they must cover it, so the cores split the process's processors
    // exactly.
    uint32_t seen = 0;
    for (uint32_t core = 0; core < topology->CountCores(); ++core) {
        const uint32_t mask = topology->CoreAffinityMask(core);
        EXPECT_EQ(mask & ~processMask, 0u);
        EXPECT_EQ(mask & seen, 0u) << "a processor in two cores";
        seen |= mask;
    }
    EXPECT_EQ(seen, processMask);
}

#if defined(__i386__) || defined(__x86_64__)
TEST(SystemCpuTopologyTest, ApicIdsAreReadOnEachProcessorAndTheAffinityRestored) {
    // CPUID reports the APIC id of the processor it runs on, so the reader has to move this thread
    // around. The mask saved here shows whether it was put back.
    const uint32_t before = ThreadAffinity();
    const std::vector<LogicalProcessor> processors = ReadApicProcessors();
    EXPECT_EQ(ThreadAffinity(), before);
    ASSERT_FALSE(processors.empty());
    uint32_t numbers = 0;
    for (const LogicalProcessor& processor : processors) {
        // Guards the shift below, which is undefined for a 32-bit value at 32 or more.
        ASSERT_LT(processor.number, 32u);
        numbers |= 1u << processor.number;
    }
    EXPECT_EQ(numbers & before, before);  // every processor we may run on was asked
    EXPECT_LE(GroupIntoCores(processors).size(), processors.size());
}
#endif

}  // namespace
}  // namespace Ostrel::Platform
