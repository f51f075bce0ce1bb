/*
 * Checks how a CallResult keeps its value, its error and its response parts (status, content type,
 * headers) apart. Failures start from NotFound as a VoidCallResult and are converted, then
 * overwritten with a value or a new error, copied and moved. The outcome follows the latest
 * assignment, while the response parts stay until they are set again. The last test puts
 * TypedCallResult through the same two sources, a plain value and a void result.
 */
#include "api/call_result.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace Ostrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Each response part gets a value other than its default, so a conversion that drops one is
// noticed.
VoidCallResult NotFound(const std::string& message) {
    VoidCallResult result;
    result.ok = 0;
    result.error = message;
    result.status = 404;
    result.contentType = "text/plain";
    result.headers["retry-after"] = "5";
    return result;
}

TEST(CallResultTest, NewResultIsOkEmptyWithoutResponseParts) {
    const CallResult result;
    EXPECT_TRUE(result.IsOk());
    EXPECT_TRUE(result.value.value.IsEmpty());
    EXPECT_EQ(result.Response().status, 0u);
    EXPECT_EQ(result.Response().contentType, "");
    EXPECT_THAT(result.Response().headers, IsEmpty());
    EXPECT_EQ(result.GetErrorMessage(), "");
}

TEST(CallResultTest, VoidResultsConvertWithTheirResponseParts) {
    const CallResult failed = NotFound("Not found");
    EXPECT_FALSE(failed.IsOk());
    EXPECT_EQ(failed.GetErrorMessage(), "Not found");
    EXPECT_EQ(failed.Response().status, 404u);
    EXPECT_EQ(failed.Response().contentType, "text/plain");
    EXPECT_THAT(failed.Response().headers, ElementsAre(Pair("retry-after", "5")));

    // Success with an error text and status 404 left over: the conversion yields an ok result with
    // an empty value, yet the status still travels along.
    VoidCallResult success = NotFound("ignored");
    success.ok = 1;
    const CallResult converted = success;
    EXPECT_TRUE(converted.IsOk());
    EXPECT_TRUE(converted.value.value.IsEmpty());
    EXPECT_EQ(converted.Response().status, 404u);
}

TEST(CallResultTest, ValueAssignmentAndErrorsKeepTheResponseParts) {
    CallResult result = NotFound("first");
    BindingResult value;
    value.value.SetString("text");
    // The assignment replaces the outcome, so the failure "first" is gone, but it must not reset
    // the status and content type.
    result = value;
    EXPECT_TRUE(result.IsOk());
    EXPECT_EQ(result.value.value.GetString(), "text");
    EXPECT_EQ(result.Response().status, 404u);
    EXPECT_EQ(result.Response().contentType, "text/plain");

    result.SetError("second");
    EXPECT_EQ(result.GetErrorMessage(), "second");
    EXPECT_EQ(result.Response().status, 404u);
    EXPECT_THAT(result.Response().headers, ElementsAre(Pair("retry-after", "5")));

    // Copies and moves carry all parts.
    CallResult copy = result;
    EXPECT_EQ(copy.GetErrorMessage(), "second");
    EXPECT_EQ(copy.Response().status, 404u);
    CallResult moved = std::move(copy);
    EXPECT_EQ(moved.GetErrorMessage(), "second");
    EXPECT_EQ(moved.Response().contentType, "text/plain");
}

TEST(CallResultTest, ComparisonWithEmptyResultLooksAtTheValueAlone) {
    EXPECT_TRUE(EmptyCallResult.IsOk());
    EXPECT_TRUE(EmptyCallResult.value.value.IsEmpty());
    EXPECT_EQ(EmptyCallResult.Response().status, 0u);

    // The copy differs from EmptyCallResult in status and headers and still compares equal, so
    // equality says nothing about the response parts.
    CallResult copy = EmptyCallResult;
    copy.Response().status = 204;
    copy.Response().headers["x"] = "y";
    EXPECT_TRUE(copy == EmptyCallResult);
    EXPECT_TRUE(CallResult() == EmptyCallResult);

    // A failure without a message is still a failure and must not pass for the empty result.
    const CallResult error = NotFound("");
    EXPECT_FALSE(error == EmptyCallResult);
    CallResult failedCopy = EmptyCallResult;
    failedCopy.SetError("x");
    EXPECT_FALSE(failedCopy == EmptyCallResult);

    CallResult withValue;
    BindingResult value;
    // False counts as a value, so a result holding it is not empty.
    value.value.SetBool(0);
    withValue = value;
    EXPECT_FALSE(withValue == EmptyCallResult);
}

TEST(TypedCallResultTest, TakesAValueOrAVoidErrorResult) {
    const TypedCallResult<std::string> value = std::string("done");
    EXPECT_TRUE(value.ok);
    EXPECT_EQ(value.value, "done");
    EXPECT_EQ(value.status, 0u);

    const TypedCallResult<std::string> failed = NotFound("Loot disabled.");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "Loot disabled.");
    // A failed result leaves the value at its default, here the empty string, so callers have to
    // look at ok first.
    EXPECT_EQ(failed.value, "");
    EXPECT_EQ(failed.status, 404u);
    EXPECT_EQ(failed.contentType, "text/plain");
    EXPECT_THAT(failed.headers, ElementsAre(Pair("retry-after", "5")));

    const TypedCallResult<bool> fresh;
    EXPECT_TRUE(fresh.ok);
    EXPECT_FALSE(fresh.value);
}

}  // namespace
}  // namespace Ostrel
