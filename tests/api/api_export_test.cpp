// The export as the host reads it: descriptors, their links, contexts and argument locations.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "abi/host_boundary.h"
#include "api/api_dispatch.h"
#include "api/api_router.h"
#include "tests/api/dispatch_fixture.h"

namespace Ostrel {
namespace {

using namespace Testing;

// The functions can be read two ways, as an array and as a chain of entries; the walk checks that
// both give the same order.
TEST_F(ApiDispatchTest, ExportLinksOneDescriptorPerFunction) {
    ASSERT_EQ(Value(description_.functionCount), 4u);
    uint32_t visited = 0;
    for (const HostFunctionEntry* entry = &description_.functions->entry; entry != nullptr;
         entry = entry->next) {
        // The cast back is valid because entry sits at the descriptor's own address, which the
        // comparison with the array element confirms.
        const auto* descriptor = reinterpret_cast<const HostFunctionDescriptor*>(entry);
        EXPECT_EQ(descriptor, description_.functions + visited);
        ++visited;
        // The context leads back to this function's own record.
        const auto* context = static_cast<const FunctionContext*>(entry->context);
        // Asserted, since the next lines read through it.
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->router, &router_);
        EXPECT_STREQ(context->record->function->name.c_str(), Text(entry->name));
        EXPECT_TRUE(Value(descriptor->callback) == &ApiFunctionEntry);
        // The texts are the record's own, not copies.
        EXPECT_EQ(Text(descriptor->urlTemplate), context->record->urlTemplate.c_str());
        // Two char pointers given to EXPECT_EQ are compared by address, so an equal copy would
        // fail.
        EXPECT_EQ(Text(descriptor->methodName), context->record->methodName.c_str());
        EXPECT_EQ(Value(descriptor->flags), 0);
        EXPECT_EQ(Value(descriptor->nameLists), nullptr);
        EXPECT_EQ(Value(descriptor->nameListCount), 0u);
        size_t locations = 0;
        // Locations are chained in parameter order; the count at the end catches a chain shorter
        // than the record's list.
        for (const HostArgumentLocationEntry* location = descriptor->locations; location != nullptr;
             location = location->next) {
            EXPECT_EQ(Value(location->location),
                      static_cast<uint32_t>(context->record->locations[locations]));
            ++locations;
        }
        EXPECT_EQ(locations, context->record->locations.size()) << Text(entry->name);
    }
    // Catches a chain that ends early, which the walk alone would not notice.
    EXPECT_EQ(visited, Value(description_.functionCount));
    // The registry's own arrays ride along.
    EXPECT_NE(Value(description_.types), nullptr);
    EXPECT_EQ(Value(description_.typeCount), router_.GetTypes().size());
    EXPECT_GE(Value(description_.typeCount), 1u);
}

TEST_F(ApiDispatchTest, DescriptorsOfOnePathDifferByNameContextAndMethod) {
    const HostFunctionDescriptor* post = Descriptor("PostItemsById");
    const HostFunctionDescriptor* get = Descriptor("GetItemsById");
    const HostFunctionDescriptor* ping = Descriptor("GetPing");
    ASSERT_NE(post, nullptr);
    ASSERT_NE(get, nullptr);
    ASSERT_NE(ping, nullptr);
    EXPECT_STREQ(Text(post->urlTemplate), "/items/{id}");
    EXPECT_STREQ(Text(get->urlTemplate), "/items/{id}");
    // Both share one template, and each descriptor's callback is the same function, so the context
    // is what leads a call to the right record.
    EXPECT_NE(Value(post->entry.context), Value(get->entry.context));
    EXPECT_EQ(Value(post->method), kPost);
    EXPECT_EQ(Value(get->method), kGet);
    EXPECT_EQ(Value(ping->method), 0u);
    // Without parameters the chain has no head at all.
    EXPECT_EQ(Value(ping->locations), nullptr);
    EXPECT_EQ(Value(post->entry.parameterCount), 10u);
    // Ten locations, the last one unlinked.
    EXPECT_EQ(Value(post->locations[9].next), nullptr);
    EXPECT_EQ(Value(post->locations[9].location), 1u);
}

TEST_F(ApiDispatchTest, ExportingAgainKeepsTheRecordsInPlace) {
    // A second export into a fresh description gives the same addresses, so descriptors the host
    // took from the first one stay usable.
    ApiDescription again{};
    router_.ExportApi(again);
    EXPECT_EQ(Value(again.functions), Value(description_.functions));
    EXPECT_EQ(Value(again.functionCount), Value(description_.functionCount));
    EXPECT_EQ(Call("GetPing", kGet, "GetPing").json, "{}");
}

}  // namespace
}  // namespace Ostrel
