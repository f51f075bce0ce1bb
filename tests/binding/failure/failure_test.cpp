/*
 * Checks the Failure type, its text form and the MaybeType holder that carries either a failure or
 * a value. The text form has three shapes: empty without a message, "message" or "message (code)"
 * when there are no fields besides the code, and a JSON object once another field is present. The
 * Failure tests follow message ownership, the code and the fields through copies and moves. The
 * MaybeType tests count live objects and force a throwing move to show that exactly one side
 * exists at a time.
 */
#include "binding/failure/failure.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "binding/failure/maybe_type.h"
#include "common/format.h"

namespace Ostrel {
namespace {

// One row of the text form table: a label for the failure output, a function that builds the
// Failure, and the exact text expected.
struct TextFormCase {
    const char* label;
    std::function<Failure()> make;
    std::string expected;
};

// Goes through std::string, so the Failure owns its text. Failure::Constant is the other way in
// and keeps the caller's pointer.
Failure WithMessage(const char* message) { return Failure(std::string(message)); }

TEST(FailureTextForm, MatchesTable) {
    const std::vector<TextFormCase> cases = {
        {"no message, whatever code and fields",
         [] {
             Failure f;
             f.SetErrorCode(500);
             // Without a message the result is empty even though a code and a field are set, so
             // the message decides first whether there is any text at all.
             f.SetField("error_str", "x");
             return f;
         },
         ""},
        {"plain message", [] { return WithMessage("Disabled"); }, "Disabled"},
        {"constant message", [] { return Failure::Constant("Disabled"); }, "Disabled"},
        {"coded message",
         [] {
             Failure f = WithMessage("Disabled");
             f.SetErrorCode(500);
             return f;
         },
         "Disabled (500)"},
        {"negative code",
         [] {
             Failure f = WithMessage("Down");
             f.SetErrorCode(-7);
             return f;
         },
         "Down (-7)"},
        {"short form keeps quotes and line breaks", [] { return WithMessage("say \"hi\"\nbye"); },
         "say \"hi\"\nbye"},
        {"coded short form keeps quotes and line breaks",
         [] {
             Failure f = WithMessage("say \"hi\"\nbye");
             f.SetErrorCode(1);
             return f;
         },
         "say \"hi\"\nbye (1)"},
        {"code field alone without a code keeps the short form",
         [] {
             Failure f = WithMessage("Disabled");
             // Writes the code's field directly, without SetErrorCode. The field does not count as
             // an extra one, so the text stays short, and no "(3)" appears because the code itself
             // was not set.
             f.SetField(kErrorCodeFieldName, 3);
             return f;
         },
         "Disabled"},
        {"one string field, no code",
         [] {
             Failure f = WithMessage("Disabled");
             f.SetField("error_str", "boom");
             return f;
         },
         R"({"message":"Disabled","error_str":"boom"})"},
        {"escapes in the JSON form",
         [] {
             Failure f = WithMessage("say \"hi\"\nbye");
             f.SetField("t", std::string("a\\b\x01", 4));
             return f;
         },
         R"({"message":"say \"hi\"\nbye","t":"a\\b\u0001"})"},
        {"request failure, fields in insertion order",
         [] {
             Failure f = WithMessage("Error response for GET /x: Not found");
             // In the JSON form the code is printed as the field errorCode_int and not as a
             // "(404)" suffix. It comes right after the message because it was set before the
             // other fields.
             f.SetErrorCode(404);
             f.SetField("method", "GET");
             f.SetField("url", "/x");
             f.SetField("error", "Not found");
             return f;
         },
         R"({"message":"Error response for GET /x: Not found","errorCode_int":404,)"
         R"("method":"GET","url":"/x","error":"Not found"})"},
        {"every kind",
         [] {
             Failure f = WithMessage("m");
             f.SetField("b", true);
             f.SetField("f", false);
             // Written as a subtraction because 9223372036854775808 does not fit in a signed
             // 64-bit literal. This is the smallest int64 value and must print without losing
             // digits.
             f.SetField("i", int64_t{-9223372036854775807 - 1});
             f.SetField("u", uint64_t{18446744073709551615u});
             f.SetField("d", 1.5);
             f.SetField("s", std::string("txt"));
             // A default-constructed field has no value and prints as null.
             f.SetField("n", FailureField{});
             return f;
         },
         R"({"message":"m","b":true,"f":false,"i":-9223372036854775808,)"
         R"("u":18446744073709551615,"d":1.5,"s":"txt","n":null})"},
        {"a replaced field keeps its place",
         [] {
             Failure f = WithMessage("m");
             f.SetField("a", 1);
             f.SetField("b", 2);
             // Replaces the value and also its kind, from number to string. The field stays ahead
             // of "b", so setting an existing name must update it in place and not remove and
             // append it.
             f.SetField("a", std::string("again"));
             return f;
         },
         R"({"message":"m","a":"again","b":2})"},
        {"a 32-bit field is sign-extended",
         [] {
             Failure f = WithMessage("m");
             f.SetField("v", int32_t{-1});
             // The same 32 bits as the -1 above, but unsigned, so widening must give 4294967295
             // and not -1.
             f.SetField("w", uint32_t{4294967295u});
             return f;
         },
         R"({"message":"m","v":-1,"w":4294967295})"},
        {"string fields may hold zero bytes",
         [] {
             Failure f = WithMessage("m");
             // The explicit length of 3 keeps the zero byte and the 'b' after it. A plain literal
             // would stop at "a".
             f.SetField("z", std::string("a\0b", 3));
             return f;
         },
         R"({"message":"m","z":"a\u0000b"})"},
    };
    for (const TextFormCase& c : cases) {
        // Builds a fresh Failure for each row and prints the label on a mismatch. EXPECT lets the
        // remaining rows run.
        EXPECT_EQ(FailureToJson(c.make()), c.expected) << c.label;
    }
}

// JSON has no notation for NaN or the infinities, so these values must be written as null.
TEST(FailureTextForm, NonFiniteDoublesStayValidJson) {
    Failure f = WithMessage("m");
    f.SetField("nan", std::numeric_limits<double>::quiet_NaN());
    f.SetField("inf", std::numeric_limits<double>::infinity());
    f.SetField("ninf", -std::numeric_limits<double>::infinity());
    // A normal field after the special ones shows that output goes on correctly past them.
    f.SetField("after", 2);
    const std::string text = FailureToJson(f);
    EXPECT_EQ(text, R"({"message":"m","nan":null,"inf":null,"ninf":null,"after":2})");
    // Parses the text with an independent JSON reader, so the check does not rest on the expected
    // string alone.
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError());
}

TEST(FailureTextForm, FormatPrintsTheTextForm) {
    // The message contains "%1" and braces on purpose. Once inserted it must appear as it stands
    // and not be expanded a second time as part of the pattern.
    Failure coded = WithMessage("50%1 {done}");
    coded.SetErrorCode(3);
    EXPECT_EQ(Format("[%1]", coded), "[50%1 {done} (3)]");

    Failure withField = WithMessage("m");
    withField.SetField("k", std::string("v"));
    EXPECT_EQ(Format("%1$s|%2", withField, 7), R"({"message":"m","k":"v"}|7)");

    // An empty Failure prints as nothing, leaving just the surrounding pattern.
    EXPECT_EQ(Format("<%1>", Failure()), "<>");
}

TEST(Failure, ErrorCodeZeroKeepsAnEarlierCode) {
    Failure f = WithMessage("m");
    f.SetErrorCode(404);
    // Zero means "no code" and is ignored, so a later call with 0 cannot wipe out the 404 set
    // before it.
    f.SetErrorCode(0);
    EXPECT_EQ(f.Code(), 404);
    ASSERT_EQ(f.Fields().Size(), 1u);
    const FailureField* code = f.Fields().Find(kErrorCodeFieldName);
    ASSERT_NE(code, nullptr);
    // The code is kept twice, as Code() and as a 64-bit integer field, and the two must agree.
    EXPECT_EQ(code->kind, FailureFieldKind::kInt64);
    EXPECT_EQ(code->value.int64, 404);

    Failure fresh;
    fresh.SetErrorCode(0);
    EXPECT_EQ(fresh.Code(), 0);
    // On a fresh Failure, setting 0 does not create the code field either, so the text form is
    // unaffected.
    EXPECT_TRUE(fresh.Fields().Empty());
    EXPECT_EQ(fresh.Message(), nullptr);
}

TEST(Failure, ANewCodeReplacesTheCodeField) {
    Failure f;
    f.SetErrorCode(404);
    f.SetErrorCode(500);
    EXPECT_EQ(f.Code(), 500);
    // Still one field after two calls: the second code overwrites the field of the first, so the
    // text form cannot show both 404 and 500.
    ASSERT_EQ(f.Fields().Size(), 1u);
    EXPECT_EQ(f.Fields().Find(kErrorCodeFieldName)->value.int64, 500);
}

TEST(Failure, CopySharesConstantAndCopiesOwnedMessage) {
    // Static storage, because a constant message is kept as a pointer and the text must outlive
    // every Failure that shares it.
    static const char kText[] = "constant";
    Failure constant = Failure::Constant(kText);
    constant.SetField("k", 1);
    Failure constantCopy = constant;
    // Compares addresses, not text: the copy must point at the same constant. The fields are
    // present in both objects afterwards.
    EXPECT_EQ(constantCopy.Message(), kText);
    EXPECT_EQ(constant.Fields().Size(), 1u);
    EXPECT_EQ(constantCopy.Fields().Size(), 1u);

    Failure owned = WithMessage("owned");
    owned.SetErrorCode(9);
    Failure ownedCopy(owned);
    // An owned message must get its own buffer in the copy. Sharing it would let the SetMessage
    // call below change the copy, or leave two objects freeing the same memory.
    EXPECT_NE(ownedCopy.Message(), owned.Message());
    owned.SetMessage("changed");
    EXPECT_STREQ(ownedCopy.Message(), "owned");
    EXPECT_EQ(ownedCopy.Code(), 9);
    EXPECT_EQ(FailureToJson(ownedCopy), "owned (9)");

    Failure assigned;
    // Copy assignment follows the same rule as copy construction: a constant is shared. The next
    // assignment then replaces the constant with an owned message.
    assigned = constant;
    EXPECT_EQ(assigned.Message(), kText);
    assigned = owned;
    EXPECT_STREQ(assigned.Message(), "changed");
}

TEST(Failure, MoveTakesMessageAndFields) {
    Failure source = WithMessage("moving");
    source.SetErrorCode(3);
    source.SetField("a", std::string("x"));
    Failure target(std::move(source));
    EXPECT_STREQ(target.Message(), "moving");
    EXPECT_EQ(target.Code(), 3);
    // Two fields, because SetErrorCode adds one next to "a".
    EXPECT_EQ(target.Fields().Size(), 2u);
    // The moved-from Failure must have an empty field list, which shows that the fields were taken
    // and not copied.
    EXPECT_TRUE(source.Fields().Empty());  // NOLINT(bugprone-use-after-move)

    Failure assigned = Failure::Constant("old");
    assigned.SetField("old", 1);
    // The target already has a message and a field. Both must go, so "old" cannot be found
    // afterwards and the count is 2, not 3.
    assigned = std::move(target);
    EXPECT_STREQ(assigned.Message(), "moving");
    EXPECT_EQ(assigned.Fields().Size(), 2u);
    EXPECT_EQ(assigned.Fields().Find("old"), nullptr);
    EXPECT_TRUE(target.Fields().Empty());  // NOLINT(bugprone-use-after-move)
}

TEST(Failure, MessageSwitchesBetweenOwnedAndConstant) {
    static const char kText[] = "fixed";
    Failure f;
    EXPECT_EQ(f.Message(), nullptr);
    f.SetMessage("own");
    EXPECT_STREQ(f.Message(), "own");
    // Switches from an owned buffer to a borrowed pointer. From here on Message() returns the
    // caller's address itself.
    f.SetConstantMessage(kText);
    EXPECT_EQ(f.Message(), kText);
    // A null constant clears the message, which takes the text form back to the empty string.
    f.SetConstantMessage(nullptr);
    EXPECT_EQ(f.Message(), nullptr);
    EXPECT_EQ(FailureToJson(f), "");
}

// Counts live objects, so the tests see which side a MaybeType constructs and destroys.
struct Tracked {
    static int live;
    // Kept behind a pointer, so a moved-from object is left with null and a move can be told from
    // a copy.
    std::unique_ptr<int> payload;
    explicit Tracked(int v) : payload(std::make_unique<int>(v)) { ++live; }
    Tracked(const Tracked& other) : payload(std::make_unique<int>(*other.payload)) { ++live; }
    // A move also adds to the count, because the moved-from object still exists and its destructor
    // will subtract one later.
    Tracked(Tracked&& other) noexcept : payload(std::move(other.payload)) { ++live; }
    ~Tracked() { --live; }
};
int Tracked::live = 0;

TEST(MaybeType, HoldsOneSideAndDestroysIt) {
    // The counter is static and shared, so it is reset before counting starts.
    Tracked::live = 0;
    {
        MaybeType<Failure, Tracked> value(Tracked(5));
        // The temporary passed in is already gone, which leaves just the object inside the holder.
        EXPECT_EQ(Tracked::live, 1);
        ASSERT_TRUE(value.HasValue());
        EXPECT_FALSE(value.IsFailure());
        EXPECT_EQ(*value.Value().payload, 5);

        MaybeType<Failure, Tracked> failure(Failure(std::string("bad")));
        // Still 1: a holder on its failure side must not construct a Tracked.
        EXPECT_EQ(Tracked::live, 1);
        ASSERT_TRUE(failure.IsFailure());
        EXPECT_STREQ(failure.GetFailure().Message(), "bad");

        MaybeType<Failure, Tracked> moved(std::move(value));
        EXPECT_EQ(*moved.Value().payload, 5);
        // Moving a holder does not change the side of the source. It still contains an emptied
        // Tracked, so there are two live objects.
        EXPECT_EQ(Tracked::live, 2);

        // Assigning across sides destroys the old side and builds the new one.
        moved = std::move(failure);
        // The value in moved was destroyed when the failure replaced it, leaving the emptied one
        // in value.
        EXPECT_EQ(Tracked::live, 1);
        ASSERT_TRUE(moved.IsFailure());
        EXPECT_STREQ(moved.GetFailure().Message(), "bad");

        MaybeType<Failure, Tracked> copy(Tracked(7));
        moved = copy;
        // Three holders now contain a Tracked: value, copy and moved, which switched back from its
        // failure side.
        EXPECT_EQ(Tracked::live, 3);
        ASSERT_TRUE(moved.HasValue());
        EXPECT_EQ(*moved.Value().payload, 7);
        EXPECT_EQ(*copy.Value().payload, 7);

        // Moves the content out of the holder. The holder keeps an emptied Tracked, which its own
        // destructor must still clean up.
        Tracked taken = std::move(moved).Value();
        EXPECT_EQ(*taken.payload, 7);
    }
    // Checked after the inner scope closes. A positive count would mean an object was not
    // destroyed, a negative one that some object was destroyed twice.
    EXPECT_EQ(Tracked::live, 0);
}

// A value whose move can be made to throw, as a type with a throwing move may.
struct ThrowsOnMove {
    // Off by default, so objects can be set up normally and the throw is limited to the one move
    // under test.
    static inline bool armed = false;
    std::unique_ptr<int> payload = std::make_unique<int>(1);
    ThrowsOnMove() = default;
    ThrowsOnMove(const ThrowsOnMove& other) : payload(std::make_unique<int>(*other.payload)) {}
    // Not noexcept. The throw comes after the payload has been taken, so the source is already
    // changed when the exception leaves.
    ThrowsOnMove(ThrowsOnMove&& other) : payload(std::move(other.payload)) {
        if (armed) {
            throw std::runtime_error("move");
        }
    }
};

// A throw while the new side is built must leave one live side, not a destroyed one that the
// destructor would destroy again.
TEST(MaybeType, ThrowingValueMoveLeavesAnEmptyFailure) {
    MaybeType<Failure, ThrowsOnMove> target(ThrowsOnMove{});
    MaybeType<Failure, ThrowsOnMove> source(ThrowsOnMove{});
    // Armed after both holders are built, since building them from temporaries may move the value
    // as well.
    ThrowsOnMove::armed = true;
    EXPECT_THROW(target = std::move(source), std::runtime_error);
    // Switched off before the holder is assigned again below, as that assignment moves a value
    // too.
    ThrowsOnMove::armed = false;
    ASSERT_TRUE(target.IsFailure());
    // After the throw the target holds a Failure without a message. It is a normal live object, so
    // it can be destroyed or, as the next line shows, assigned a new value.
    EXPECT_EQ(target.GetFailure().Message(), nullptr);
    target = MaybeType<Failure, ThrowsOnMove>(ThrowsOnMove{});
    EXPECT_TRUE(target.HasValue());
}

TEST(MaybeType, FailureSideCanBeMovedOut) {
    Failure coded(std::string("Error"));
    coded.SetErrorCode(500);
    MaybeType<Failure, std::string> result(std::move(coded));
    // The rvalue form hands over the stored Failure, so both the message and the code must arrive
    // in the new object.
    Failure out = std::move(result).GetFailure();
    EXPECT_EQ(out.Code(), 500);
    EXPECT_EQ(FailureToJson(out), "Error (500)");

    MaybeType<Failure, std::string> text(std::string("fine"));
    EXPECT_EQ(text.Value(), "fine");
}

TEST(MaybeType, VoidFormHoldsOnlyTheFailure) {
    // With void there is no value to pass in, so the default-constructed form stands for success.
    MaybeType<Failure, void> ok;
    EXPECT_TRUE(ok.HasValue());
    EXPECT_FALSE(ok.IsFailure());

    MaybeType<Failure, void> failed(Failure::Constant("Finalizing"));
    ASSERT_TRUE(failed.IsFailure());
    EXPECT_STREQ(failed.GetFailure().Message(), "Finalizing");

    MaybeType<Failure, void> copy(failed);
    // Assigning a failure over a success must switch the state, and the line further down switches
    // it back by assigning a fresh success.
    ok = copy;
    ASSERT_TRUE(ok.IsFailure());
    EXPECT_STREQ(ok.GetFailure().Message(), "Finalizing");
    ok = MaybeType<Failure, void>();
    EXPECT_FALSE(ok.IsFailure());
}

}  // namespace
}  // namespace Ostrel
