/*
 * Checks that a BindingResult keeps its success flag and its value tree in step. An error is
 * stored in the tree as a string member named "error", and GetErrorMessage reads it back from
 * there. The tests follow that state through SetError, Reset, direct changes to the tree, and
 * copies and moves.
 */
#include "binding/value/binding_result.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace Ostrel {
namespace {

TEST(BindingResultTest, ADefaultResultIsOkAndEmpty) {
    BindingResult result;
    EXPECT_TRUE(result.IsOk());
    EXPECT_TRUE(result.value.IsEmpty());
    EXPECT_EQ(result.GetErrorMessage(), "");
}

TEST(BindingResultTest, AnErrorCarriesItsMessageInTheErrorMember) {
    BindingResult result;
    // A value set before the error does not survive it: the signed 5 gives way to a structure with
    // the single member "error".
    result.value.SetSigned(5);
    result.SetError("Couldn't assign value");
    EXPECT_FALSE(result.IsOk());
    EXPECT_EQ(result.GetErrorMessage(), "Couldn't assign value");
    EXPECT_TRUE(result.value.IsStructure());
    EXPECT_EQ(result.value.Size(), 1u);
    EXPECT_EQ(result.value.FindMember("error").GetString(), "Couldn't assign value");
    EXPECT_EQ(BindingResult::Error("bad").GetErrorMessage(), "bad");

    result.Reset();
    EXPECT_TRUE(result.IsOk());
    EXPECT_TRUE(result.value.IsEmpty());
}

TEST(BindingResultTest, AnErrorMayBeSetFromATextOfTheResultItself) {
    const std::string longText = "a message longer than any short-string buffer holds";
    BindingResult ownError = BindingResult::Error(longText);
    // The argument comes from the same result that SetError rewrites, so the text has to stay
    // readable until the new message is stored.
    ownError.SetError(ownError.GetErrorMessage());
    EXPECT_EQ(ownError.GetErrorMessage(), longText);
    EXPECT_EQ(ownError.value.Size(), 1u);

    BindingResult fromMember;
    fromMember.value["detail"][0].SetString(longText);
    // Here the source text sits inside "detail", a member that SetError itself removes.
    fromMember.SetError(fromMember.value["detail"][0].GetString());
    EXPECT_EQ(fromMember.GetErrorMessage(), longText);
    EXPECT_FALSE(fromMember.value.HasMember("detail"));
    // Only the message and the key "error" are left in the tree.
    EXPECT_EQ(fromMember.value.Allocator()->StringCount(), 2u);
}

TEST(BindingResultTest, AnErrorMemberThatIsNotAStringGivesNoMessage) {
    BindingResult result;
    result.SetError("x");
    result.value["error"].SetSigned(3);
    EXPECT_EQ(result.GetErrorMessage(), "");
    // With a scalar at the root there is no member to look up at all, and the message is still
    // empty rather than a failure.
    result.value.SetSigned(1);
    EXPECT_EQ(result.GetErrorMessage(), "");
}

TEST(BindingResultTest, CopiesAndMovesKeepTheValueAndTheFlag) {
    BindingProperty value;
    value["count"].SetSigned(2);
    BindingResult fromValue(value);
    EXPECT_TRUE(fromValue.IsOk());
    EXPECT_EQ(fromValue.value, value);
    // Equal content, but the copy owns a separate allocator, so the two trees do not share
    // storage.
    EXPECT_NE(fromValue.value.Allocator(), value.Allocator());

    BindingResult failed = BindingResult::Error("broken");
    BindingResult copied(failed);
    EXPECT_FALSE(copied.IsOk());
    EXPECT_EQ(copied.GetErrorMessage(), "broken");

    BindingResult moved(std::move(copied));
    EXPECT_FALSE(moved.IsOk());
    EXPECT_EQ(moved.GetErrorMessage(), "broken");
    EXPECT_TRUE(copied.value.IsEmpty());

    BindingResult assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(assigned.IsOk());
    EXPECT_EQ(assigned.GetErrorMessage(), "broken");
    // Assigning a good result over a failed one must replace the flag along with the value.
    assigned = fromValue;
    EXPECT_TRUE(assigned.IsOk());
    EXPECT_EQ(assigned.value, value);
    // Moving a result onto itself must not empty it, as a move that clears its source first would
    // do.
    assigned = std::move(assigned);
    EXPECT_EQ(assigned.value, value);
}

}  // namespace
}  // namespace Ostrel
