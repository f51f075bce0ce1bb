/*
 * Drives the trace providers against a fake of the system's event tracing, reached through a table
 * of three functions. Registering hands out a handle and may run the enable callback at once,
 * which is how a session's level and keyword masks reach a provider; an event the session wants
 * then comes back as a recorded write. The fake's functions find their state through
 * FakeTracing::current, which must stay valid from registering until unregistering. Other tests
 * call the filter and the callback directly, or replace the platform's loader for the library's
 * own providers.
 */
#include "common/trace_providers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"

namespace Ostrel {
namespace {

using Platform::EventDataDescriptor;
using Platform::EventDescriptor;
using Platform::EventTraceFunctions;
using Platform::TraceGuid;

// A stand-in for the system's event tracing: records every call, and plays a session that is
// already listening to one provider when it registers.
struct FakeTracing {
    struct Registration {
        TraceGuid guid;
        // Kept as the raw pointer, so a test can compare it with the provider's address.
        void* context;
    };
    struct Write {
        uint64_t handle;
        EventDescriptor descriptor;
        // One string for each data descriptor, holding its raw bytes.
        std::vector<std::string> payload;
    };

    std::vector<Registration> registrations;
    std::vector<Write> writes;
    std::vector<uint64_t> unregistered;
    int failingRegistration = -1;  // this registration (0-based) reports an error
    // Null means that no session is listening. The guid is not owned and must outlive the
    // registrations.
    const TraceGuid* sessionGuid = nullptr;
    uint8_t sessionLevel = 0;
    uint64_t sessionAny = 0;
    uint64_t sessionAll = 0;

    // The table's functions have fixed signatures with no room for the fake, so they reach it
    // through this pointer.
    static FakeTracing* current;

    static uint32_t KIV_EVENT_TRACE_API Register(const TraceGuid* guid,
                                                 Platform::TraceEnableCallback callback,
                                                 void* context, uint64_t* handle) {
        FakeTracing& fake = *current;
        // Taken before the push, so it is 0-based and counts failed registrations too. With
        // registration 2 failing, the handles are 0x1000, 0x1001, 0 and 0x1003.
        const int index = static_cast<int>(fake.registrations.size());
        fake.registrations.push_back({*guid, context});
        if (index == fake.failingRegistration) {
            *handle = 0;
            // A non-zero result is the failure. The session callback does not run in this case.
            return 87;
        }
        *handle = 0x1000 + static_cast<uint64_t>(index);
        // The handle is stored before the callback runs, and the callback runs before Register
        // returns. A provider therefore has its session state by the time its registration comes
        // back.
        if (fake.sessionGuid != nullptr && *fake.sessionGuid == *guid) {
            callback(guid, Platform::kTraceControlEnable, fake.sessionLevel, fake.sessionAny,
                     fake.sessionAll, nullptr, context);
        }
        return 0;
    }

    static uint32_t KIV_EVENT_TRACE_API WriteEvent(uint64_t handle,
                                                   const EventDescriptor* descriptor,
                                                   uint32_t count, EventDataDescriptor* data) {
        Write write{handle, *descriptor, {}};
        for (uint32_t i = 0; i < count; ++i) {
            // Copied by length, because the descriptors point to the caller's memory and the bytes
            // may contain zeros.
            write.payload.emplace_back(reinterpret_cast<const char*>(data[i].pointer),
                                       data[i].size);
        }
        current->writes.push_back(write);
        return 0;
    }

    static uint32_t KIV_EVENT_TRACE_API Unregister(uint64_t handle) {
        current->unregistered.push_back(handle);
        return 0;
    }

    static constexpr EventTraceFunctions kFunctions{&Register, &WriteEvent, &Unregister};
};

FakeTracing* FakeTracing::current = nullptr;

class TraceProvidersTest : public ::testing::Test {
protected:
    void SetUp() override { FakeTracing::current = &fake_; }
    void TearDown() override { FakeTracing::current = nullptr; }

    FakeTracing fake_;
};

TEST_F(TraceProvidersTest, RegistersTheFourProvidersInOrderAndAnnouncesTheMainThread) {
    // The session level stays at 0, which lets events of every level through, so the keyword alone
    // decides here.
    fake_.sessionGuid = &kTraceProviderGuids[1];
    fake_.sessionAny = 0x1;
    TraceProviders providers;
    providers.Register(FakeTracing::kFunctions);

    ASSERT_EQ(fake_.registrations.size(), 4u);
    const TraceGuid expected[] = {
        {0x2F9EFE86, 0x4AF7, 0x4F37, {0xA4, 0x0F, 0x94, 0xB9, 0x09, 0xA1, 0x57, 0xD6}},
        {0xEA08C559, 0x95A8, 0x4AA2, {0xAF, 0xA6, 0x18, 0x73, 0x8E, 0xEC, 0x6D, 0x37}},
        {0x10F6728C, 0xEF92, 0x4BF1, {0x83, 0x97, 0x49, 0xE6, 0x93, 0xA6, 0xEB, 0x74}},
        {0x46DD7F96, 0x60CB, 0x416B, {0x80, 0x85, 0xDA, 0x5C, 0xD8, 0xF4, 0x91, 0xDD}},
    };
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(fake_.registrations[i].guid == expected[i]) << i;
        // The context is the provider's own address, so the providers must not move while they are
        // registered.
        EXPECT_EQ(fake_.registrations[i].context, &providers.Provider(i)) << "own context " << i;
        EXPECT_EQ(providers.Provider(i).handle, 0x1000u + i);
    }

    // Only provider 1 has a session, so the other three registrations write nothing.
    ASSERT_EQ(fake_.writes.size(), 1u);
    const FakeTracing::Write& write = fake_.writes[0];
    EXPECT_EQ(write.handle, providers.Provider(1).handle);
    EXPECT_EQ(write.descriptor.id, 103);
    EXPECT_EQ(write.descriptor.version, 0);
    EXPECT_EQ(write.descriptor.channel, 0);
    EXPECT_EQ(write.descriptor.level, 0);
    EXPECT_EQ(write.descriptor.opcode, 14);
    EXPECT_EQ(write.descriptor.task, 2);
    EXPECT_EQ(write.descriptor.keyword, 0x1u);
    ASSERT_EQ(write.payload.size(), 2u);
    ASSERT_EQ(write.payload[0].size(), 4u);
    uint32_t thread = 0;
    // Copied out because the string's bytes need not be aligned for a uint32_t.
    std::memcpy(&thread, write.payload[0].data(), 4);
    EXPECT_EQ(thread, Platform::CurrentThreadNumber());
    EXPECT_EQ(write.payload[1], std::string("Main thread", 12));  // with its terminator
}

TEST_F(TraceProvidersTest, WritesNothingThatNoSessionWants) {
    struct Case {
        const TraceGuid* guid;
        uint64_t any;
    };
    const Case cases[] = {
        {nullptr, 0x1},                  // nobody listens
        {&kTraceProviderGuids[0], 0x1},  // someone listens to another provider
        {&kTraceProviderGuids[1], 0x2},  // the keyword is not asked for
    };
    for (const Case& c : cases) {
        // A new fake for each case keeps the counts apart. It is declared before the providers and
        // so is destroyed after them.
        FakeTracing fake;
        FakeTracing::current = &fake;
        fake.sessionGuid = c.guid;
        fake.sessionAny = c.any;
        TraceProviders providers;
        providers.Register(FakeTracing::kFunctions);
        EXPECT_EQ(fake.registrations.size(), 4u);
        EXPECT_TRUE(fake.writes.empty());
        providers.Unregister();
    }
    // The fake of the last case is gone by now, and the pointer must not be left on it.
    FakeTracing::current = &fake_;
}

TEST(TraceEventWantedTest, FollowsLevelAndKeywordMasks) {
    // This event has level 4 and keyword 0x6, so an any-mask of 0x2 or 0x4 meets it and 0x8 does
    // not. An all-mask of 0xE fails, because 0x6 & 0xE gives 0x6 and not 0xE.
    const EventDescriptor event{1, 0, 0, 4, 0, 0, 0x6};
    const EventDescriptor anyKeyword{1, 0, 0, 4, 0, 0, 0};
    struct Case {
        uint8_t level;
        uint64_t any;
        uint64_t all;
        bool wanted;
    };
    const Case cases[] = {
        {0, 0x2, 0, true},  // level 0 takes every level
        {4, 0x2, 0, true},   {5, 0x4, 0, true},
        {3, 0x2, 0, false},  {4, 0x8, 0, false},    // no keyword in common
        {4, 0, 0, false},                           // an empty any-mask meets no keyword
        {4, 0x2, 0x6, true}, {4, 0x2, 0xE, false},  // the all-mask must be held whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTraceEventWanted(event, c.level, c.any, c.all), c.wanted)
            << int(c.level) << " " << c.any << " " << c.all;
        // An event without keyword bits passes over both masks, so the level decides alone: 3
        // refuses it, while 0, 4 and 5 take it.
        EXPECT_EQ(IsTraceEventWanted(anyKeyword, c.level, c.any, c.all),
                  c.level == 0 || c.level >= 4);
    }
}

TEST_F(TraceProvidersTest, EnableCallbackStoresAndClearsTheSession) {
    TraceProviders providers;
    // The callback writes through its context, while Provider hands out a const reference. The
    // providers object is not const itself, so it may be written through the cast.
    auto* context = const_cast<TraceProvider*>(&providers.Provider(1));
    const TraceGuid& guid = kTraceProviderGuids[1];

    TraceProviders::EnableCallback(&guid, Platform::kTraceControlEnable, 5, 0x3, 0x1, nullptr,
                                   context);
    EXPECT_TRUE(context->enabled);
    EXPECT_EQ(context->level, 5);
    EXPECT_EQ(context->anyKeyword, 0x3u);
    EXPECT_EQ(context->allKeyword, 0x1u);
    // Event 0 is on because the any-mask 0x3 and the all-mask 0x1 are both met by its keyword 0x1.
    EXPECT_TRUE(context->IsEventEnabled(0));

    // Another session setting replaces the first; the bits follow it.
    TraceProviders::EnableCallback(&guid, Platform::kTraceControlEnable, 5, 0x2, 0, nullptr,
                                   context);
    // The session is still there, but its mask 0x2 shares no bit with the event's keyword. The
    // enabled flag and the event bits can therefore differ.
    EXPECT_TRUE(context->enabled);
    EXPECT_FALSE(context->IsEventEnabled(0));

    TraceProviders::EnableCallback(&guid, Platform::kTraceControlEnable, 1, 0x1, 0, nullptr,
                                   context);
    // A capture-state request is not a new setting: the level 9 and the empty masks passed here
    // must not replace level 1 and keyword 0x1.
    TraceProviders::EnableCallback(&guid, Platform::kTraceControlCaptureState, 9, 0, 0, nullptr,
                                   context);
    EXPECT_EQ(context->level, 1);
    EXPECT_TRUE(context->IsEventEnabled(0));

    TraceProviders::EnableCallback(&guid, Platform::kTraceControlDisable, 0, 0, 0, nullptr,
                                   context);
    EXPECT_FALSE(context->enabled);
    EXPECT_EQ(context->level, 0);
    EXPECT_EQ(context->anyKeyword, 0u);
    EXPECT_EQ(context->allKeyword, 0u);
    EXPECT_FALSE(context->IsEventEnabled(0));
}

TEST_F(TraceProvidersTest, UnregistersEachRegisteredProviderOnce) {
    fake_.failingRegistration = 2;
    {
        TraceProviders providers;
        providers.Register(FakeTracing::kFunctions);
        EXPECT_EQ(providers.Provider(2).handle, 0u);
        providers.Unregister();
        // The failed registration left handle 0, which is skipped. Handles are set to 0 once given
        // back, so the second Unregister below finds nothing to do.
        EXPECT_THAT(fake_.unregistered, ::testing::ElementsAre(0x1000u, 0x1001u, 0x1003u));
        for (uint32_t i = 0; i < kTraceProviderCount; ++i) {
            EXPECT_EQ(providers.Provider(i).handle, 0u);
        }
        providers.Unregister();
        EXPECT_EQ(fake_.unregistered.size(), 3u);

        // Registered again, and left to the destructor this time.
        fake_.failingRegistration = -1;
        providers.Register(FakeTracing::kFunctions);
    }
    // Three from the first round and four from the destructor make seven.
    EXPECT_EQ(fake_.unregistered.size(), 7u);
}

bool LoadFakes(EventTraceFunctions& functions) {
    functions = FakeTracing::kFunctions;
    return true;
}

// Plays a system without event tracing: false tells the caller that the table was not filled.
bool LoadNothing(EventTraceFunctions&) { return false; }

TEST_F(TraceProvidersTest, LibraryProvidersUseThePlatformLoader) {
    // Without event tracing nothing is registered.
    Platform::SetEventTraceLoaderForTesting(&LoadNothing);
    RegisterLibraryTraceProviders();
    EXPECT_TRUE(fake_.registrations.empty());
    for (uint32_t i = 0; i < kTraceProviderCount; ++i) {
        EXPECT_EQ(LibraryTraceProviders().Provider(i).handle, 0u);
    }

    Platform::SetEventTraceLoaderForTesting(&LoadFakes);
    RegisterLibraryTraceProviders();
    // The loader is needed only while registering. The unregistering below still reaches the fake,
    // so the library keeps using the functions it registered with.
    Platform::SetEventTraceLoaderForTesting(nullptr);
    EXPECT_EQ(fake_.registrations.size(), 4u);
    // Done while the fake is still current, so that no handle of this test outlives it.
    UnregisterLibraryTraceProviders();
    EXPECT_EQ(fake_.unregistered.size(), 4u);
    EXPECT_EQ(LibraryTraceProviders().Provider(3).handle, 0u);
}

}  // namespace
}  // namespace Ostrel
