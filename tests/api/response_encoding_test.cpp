/*
 * Tests how a call result is turned into the packed HostResponse struct and how that struct is
 * freed again. The tests build a CallResult holding a value, an error or nothing, encode it, check
 * the fields, then release it. Releasing comes after the field checks, because the strings and
 * headers being read belong to the response until then. Two of the tests also require a released
 * response to be all zero bytes, and the last compares allocation counters around one encode and
 * release pair.
 */
#include "api/response_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/host_boundary.h"
#include "api/call_result.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"
#include "common/memory.h"

namespace Ostrel {
namespace {

// Packed members may sit unaligned: the assertions take copies, never references.
template <class T>
T Value(T member) {
    return member;
}

// Compares raw bytes, so a field that no assertion names still counts, and a pointer left behind
// after release is caught as well.
bool IsZeroed(const HostResponse& response) {
    static const HostResponse kZero{};
    return std::memcmp(&response, &kZero, sizeof(HostResponse)) == 0;
}

TEST(EncodeResponse, ValueWithoutStatusKeepsZeroAndAnEmptyContentType) {
    CallResult result;
    BindingProperty value;
    value.SetString("hi");
    result = BindingResult(value);
    HostResponse response{};
    EncodeResponse(&response, result, nullptr);
    EXPECT_EQ(Value(response.result.failed), 0);
    EXPECT_EQ(Value(response.result.error), nullptr);
    EXPECT_EQ(Value(response.result.value.kind), static_cast<uint32_t>(kHostOwnedString));
    EXPECT_EQ(std::string(response.result.value.payload.string.text), "hi");
    EXPECT_EQ(Value(response.status), 0u);
    // The content type was never set, yet it must be an empty string rather than null. The check
    // is an ASSERT because the next line reads through the pointer.
    ASSERT_NE(Value(response.contentType), nullptr);
    EXPECT_STREQ(Value(response.contentType), "");
    EXPECT_EQ(Value(response.headers), nullptr);
    EXPECT_EQ(Value(response.headerCount), 0u);
    EXPECT_EQ(Value(response.read), nullptr);
    EXPECT_EQ(Value(response.stream), nullptr);
    ReleaseResponse(&response);
    EXPECT_TRUE(IsZeroed(response));
}

TEST(EncodeResponse, EmptyResultGivesAnEmptyValue) {
    HostResponse response{};
    EncodeResponse(&response, CallResult(), nullptr);
    EXPECT_EQ(Value(response.result.value.kind), static_cast<uint32_t>(kHostEmpty));
    EXPECT_EQ(Value(response.result.failed), 0);
    EXPECT_EQ(Value(response.status), 0u);
    ReleaseResponse(&response);
}

TEST(EncodeResponse, ErrorCarriesItsStatusContentTypeAndHeaders) {
    CallResult result;
    result.SetError("broken");
    result.Response().status = 503;
    result.Response().contentType = "text/plain";
    // The second header has an empty value. It must still be encoded as a pair and counted, so the
    // count below is 2 and not 1.
    result.Response().headers = {{"Retry-After", "5"}, {"X-Empty", ""}};
    HostResponse response{};
    EncodeResponse(&response, result, nullptr);
    EXPECT_EQ(Value(response.result.failed), 1);
    EXPECT_STREQ(Value(response.result.error), "broken");
    EXPECT_EQ(Value(response.result.value.kind), static_cast<uint32_t>(kHostEmpty));
    EXPECT_EQ(Value(response.status), 503u);
    EXPECT_STREQ(Value(response.contentType), "text/plain");
    // The content type is the response's own copy.
    EXPECT_NE(Value(response.contentType), result.Response().contentType.c_str());
    ASSERT_EQ(Value(response.headerCount), 2u);
    std::vector<std::string> pairs;
    for (uint32_t i = 0; i < response.headerCount; ++i) {
        pairs.push_back(std::string(response.headers[i].name) + "=" + response.headers[i].value);
    }
    // The expected pairs come from walking the result's own header container, so the comparison
    // demands the same order in the response without fixing what that order is.
    std::vector<std::string> expected;
    for (const auto& [name, value] : result.Response().headers) {
        expected.push_back(name + "=" + value);
    }
    EXPECT_EQ(pairs, expected);
    ReleaseResponse(&response);
    EXPECT_TRUE(IsZeroed(response));
    // The first release zeroed everything, so a second one finds nothing to free.
    ReleaseResponse(&response);
    EXPECT_TRUE(IsZeroed(response));
}

// Here message is the text expected in the result, not the text handed to the factory function:
// "50%% done" goes in and "50% done" is expected.
struct ErrorCase {
    const char* label;
    VoidCallResult result;
    std::string message;
    uint32_t status;
};

TEST(ErrorResponses, CarryTheirMessageAndStatus) {
    // The factories differ in how they treat percent signs. MakeErrorResponse formats its text, so
    // "%%" shrinks to "%", while MakeInternalServerErrorResponse keeps "100%" as it is. Empty text
    // falls back to a default message that depends on the status.
    const std::vector<ErrorCase> cases = {
        {"formatter runs over the text", MakeErrorResponse("50%% done"), "50% done", 500},
        {"a lone percent ends the text", MakeErrorResponse("cut %here"), "cut ", 500},
        {"empty text", MakeErrorResponse(""), "Internal server error", 500},
        {"fixed text", MakeErrorResponse("Loot disabled."), "Loot disabled.", 500},
        {"server error keeps percent signs", MakeInternalServerErrorResponse("100%"), "100%", 500},
        {"server error without text", MakeInternalServerErrorResponse(""), "Internal server error",
         500},
        {"not found", MakeNotFoundResponse("x"), "x", 404},
        {"not found without text", MakeNotFoundResponse(""), "Not found", 404},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(c.result.ok, 0) << c.label;
        EXPECT_EQ(c.result.error, c.message) << c.label;
        EXPECT_EQ(c.result.status, c.status) << c.label;
        // Through the call result the router encodes.
        const CallResult call(c.result);
        HostResponse response{};
        EncodeResponse(&response, call, nullptr);
        EXPECT_STREQ(Value(response.result.error), c.message.c_str()) << c.label;
        EXPECT_EQ(Value(response.status), c.status) << c.label;
        ReleaseResponse(&response);
    }
}

TEST(ReleaseResponse, ReturnsEveryBlockToTheMemoryLayer) {
    InstallAllocationCounters();
    uint64_t before[kAllocationCounterCount];
    uint64_t after[kAllocationCounterCount];
    CallResult result;
    BindingProperty value;
    // Nests a string in a list in an object, so the release has to reach blocks below the top
    // level.
    value["list"].AppendElement().SetString("a");
    result = BindingResult(value);
    result.Response().contentType = "application/json";
    result.Response().headers = {{"a", "1"}, {"empty", ""}};
    // The first reading is taken after the result is built, so the difference covers just the
    // encode and the release.
    GetAllocationCounters(before);
    HostResponse response{};
    EncodeResponse(&response, result, nullptr);
    ReleaseResponse(&response);
    GetAllocationCounters(after);
    // Without this check the equalities below would also hold if nothing had been counted at all,
    // as 0 equals 0.
    EXPECT_GT(after[kAllocations], before[kAllocations]);
    EXPECT_EQ(after[kAllocations] - before[kAllocations], after[kFrees] - before[kFrees]);
    // Equal block counts could hide a block freed with the wrong size, so the byte totals have to
    // agree too.
    EXPECT_EQ(after[kBytesAllocated] - before[kBytesAllocated],
              after[kBytesFreed] - before[kBytesFreed]);
}

}  // namespace
}  // namespace Ostrel
