/*
 * Checks that MakeFailure turns a failure template and its arguments into a message, an optional
 * code and named fields, and that FailureToJson writes these out in a fixed order. A table of
 * cases covers the templates, followed by separate tests for who owns the message text and for
 * what happens when it outgrows the format buffer. Message and fields are checked apart because
 * they have different limits: the message is cut at kFormatBufferSize, while a field keeps its
 * argument whole.
 */
#include "plugin/failure_builders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/format.h"

namespace Ostrel {
namespace {

// One row of the table: a deferred call that builds the failure, and the three views of it that
// must agree. The label is printed with a mismatch, so a failing row can be found without
// counting.
struct BuilderCase {
    const char* label;
    std::function<Failure()> make;
    const char* message;
    // Zero means no code was given, and the JSON text then has no errorCode_int entry. The 404 row
    // has the entry directly after the message; the row that passes 0 explicitly reads like one
    // built without a code.
    int32_t code;
    const char* text;  // the JSON text form: every field, in order
};

TEST(MakeFailure, FillsEveryTemplate) {
    const std::vector<BuilderCase> cases = {
        {"deserialize", [] { return MakeFailure(kDeserializeResponseFailure, "[1]", "#0A0B0C0D"); },
         "Failed to deserialize response payload \"[1]\" to a #0A0B0C0D", 0,
         R"({"message":"Failed to deserialize response payload \"[1]\" to a #0A0B0C0D",)"
         R"("payload":"[1]","type":"#0A0B0C0D"})"},
        {"serialize", [] { return MakeFailure(kSerializeTypeFailure, "Loot::Craft"); },
         "Failed to convert type Loot::Craft to BindingProperty for serialization", 0,
         R"({"message":"Failed to convert type Loot::Craft to BindingProperty for )"
         R"(serialization","type":"Loot::Craft"})"},
        {"call parameters", [] { return MakeFailure(kCallParametersFailure, "bad 'x'"); },
         "Couldn't convert VARN call parameters: bad 'x'", 0,
         R"({"message":"Couldn't convert VARN call parameters: bad 'x'","error":"bad 'x'"})"},
        {"error response",
         [] { return MakeFailure(404, kErrorResponseFailure, "GET", "/x", "Not found"); },
         "Error response for GET /x: Not found", 404,
         R"({"message":"Error response for GET /x: Not found","errorCode_int":404,)"
         R"("method":"GET","url":"/x","error":"Not found"})"},
        {"error response without a status",
         [] { return MakeFailure(0, kErrorResponseFailure, "POST", "/y", "gone"); },
         "Error response for POST /y: gone", 0,
         R"({"message":"Error response for POST /y: gone","method":"POST","url":"/y",)"
         R"("error":"gone"})"},
        {"request not sent",
         [] { return MakeFailure(kRequestNotSentCode, kRequestNotSentFailure, "PUT", "/z", "no"); },
         "Request not sent: Error converting parameters for PUT /z: no", 400,
         R"({"message":"Request not sent: Error converting parameters for PUT /z: no",)"
         R"("errorCode_int":400,"method":"PUT","url":"/z","error":"no"})"},
        {"streamed response",
         [] { return MakeFailure(kStreamedResponseFailure, "GET", "/s", "cut short"); },
         "Error reading streamed response for GET /s: cut short", 0,
         R"({"message":"Error reading streamed response for GET /s: cut short",)"
         R"("method":"GET","url":"/s","error":"cut short"})"},
        {"convert response",
         [] { return MakeFailure(kConvertResponseFailure, "GET", "/c", "wrong type"); },
         "Error converting response for GET /c: wrong type", 0,
         R"({"message":"Error converting response for GET /c: wrong type",)"
         R"("method":"GET","url":"/c","error":"wrong type"})"},
        {"arguments are never template text",
         [] { return MakeFailure(kDeserializeResponseFailure, "%1 {type} %% %s", "{payload}"); },
         "Failed to deserialize response payload \"%1 {type} %% %s\" to a {payload}", 0,
         R"({"message":"Failed to deserialize response payload \"%1 {type} %% %s\" to a )"
         R"({payload}","payload":"%1 {type} %% %s","type":"{payload}"})"},
        {"empty arguments", [] { return MakeFailure(kErrorResponseFailure, "", "", ""); },
         "Error response for  : ", 0,
         R"({"message":"Error response for  : ","method":"","url":"","error":""})"},
    };
    for (const BuilderCase& c : cases) {
        const Failure failure = c.make();
        // Stops at the first row without a message; the later checks only record a mismatch and
        // let the other rows run.
        ASSERT_NE(failure.Message(), nullptr) << c.label;
        EXPECT_STREQ(failure.Message(), c.message) << c.label;
        EXPECT_EQ(failure.Code(), c.code) << c.label;
        EXPECT_EQ(FailureToJson(failure), c.text) << c.label;
    }
}

TEST(MakeFailure, MessageIsOwned) {
    std::string error = "temporary";
    Failure failure = MakeFailure(kCallParametersFailure, error);
    // Overwrites the source string after the failure is built. A failure that merely pointed at
    // the argument would now show x characters or refer to released storage.
    error.assign(100, 'x');
    Failure copy = failure;
    // Both objects are alive here, so different addresses mean the copy has a message buffer of
    // its own instead of sharing one.
    EXPECT_NE(copy.Message(), failure.Message());
    EXPECT_STREQ(copy.Message(), "Couldn't convert VARN call parameters: temporary");
}

// The message is formatted into a bounded buffer and the fields are stored separately, so an
// oversized argument shortens only the readable text.
TEST(MakeFailure, LongPayloadCutsTheMessageButNotTheField) {
    const std::string payload(5000, 'p');
    const Failure failure = MakeFailure(kDeserializeResponseFailure, payload, "#00000001");
    const std::string prefix = "Failed to deserialize response payload \"";
    // The longest message is one character below the buffer size, and the text is cut there
    // without an error.
    ASSERT_EQ(std::strlen(failure.Message()), kFormatBufferSize - 1);
    // The prefix is 40 characters long, so kFormatBufferSize - 41 payload characters follow it.
    // The expectation holds while that number is at most 5000; with a buffer above 5041 the
    // closing quote and the type would start to appear, and the payload here would have to grow.
    EXPECT_EQ(std::string(failure.Message()),
              prefix + payload.substr(0, kFormatBufferSize - 1 - prefix.size()));
    const FailureField* field = failure.Fields().Find("payload");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->kind, FailureFieldKind::kString);
    EXPECT_EQ(field->text, payload);
    // The type comes after the payload in the template, so the cut removes it from the message
    // entirely. The field is the one place where it can still be read.
    EXPECT_EQ(failure.Fields().Find("type")->text, "#00000001");
}

}  // namespace
}  // namespace Ostrel
