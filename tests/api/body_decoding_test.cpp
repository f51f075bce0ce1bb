/*
 * Feeds tables of argument texts and request bodies to the decoders and compares the bound value,
 * rendered as compact JSON, or the start of the failure message. Both tables go through
 * ExpectDecoded, and each row gets a fresh CallResult and a target preset to the string "before",
 * so a failing call that touches its target is noticed. The sniffing checks cover the choice of
 * reader from the text itself, while request bodies are chosen by content type. The last test
 * passes a body held in a block of exactly its length.
 */
#include "api/body_decoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/host_boundary.h"
#include "api/call_result.h"
#include "binding/codecs/json_writer.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"

namespace Ostrel {
namespace {

// "" while the result is ok.
std::string ErrorOf(const CallResult& result) {
    return result.IsOk() ? std::string() : result.GetErrorMessage();
}

std::string JsonOf(const BindingProperty& value) { return ToJson(value, nullptr, nullptr); }

// A failure's message starts with expectedError and leaves target as it was.
void ExpectDecoded(const CallResult& result, const BindingProperty& target,
                   const std::string& expectedJson, const std::string& expectedError,
                   const char* label) {
    // An empty expectedError marks a success row, so a row meant to fail has to name at least the
    // start of its message. Its expectedJson is then not looked at.
    if (expectedError.empty()) {
        EXPECT_EQ(ErrorOf(result), "") << label;
        EXPECT_EQ(JsonOf(target), expectedJson) << label;
    } else {
        // rfind from position 0 can match only at the start, so this is a prefix test: 0 when the
        // message begins with expectedError, npos otherwise.
        EXPECT_EQ(ErrorOf(result).rfind(expectedError, 0), 0u) << label << ": " << ErrorOf(result);
        EXPECT_EQ(target.GetString(), "before") << label;
    }
}

// Spaces are skipped before the start of the text is judged, but a tab or newline is not: "   [1]"
// counts as JSON and "\t[1]" does not. YAML needs all three dashes, so "--" is refused.
TEST(BodySniffing, RecognisesOnlyLeadingSpaces) {
    EXPECT_TRUE(LooksLikeJson("{}"));
    EXPECT_TRUE(LooksLikeJson("   [1]"));
    EXPECT_FALSE(LooksLikeJson("\t[1]"));
    EXPECT_FALSE(LooksLikeJson(""));
    EXPECT_FALSE(LooksLikeJson("x{"));
    EXPECT_TRUE(LooksLikeYaml("---\na: 1"));
    EXPECT_TRUE(LooksLikeYaml("  ---"));
    EXPECT_FALSE(LooksLikeYaml("--"));
    EXPECT_FALSE(LooksLikeYaml("\n---"));
}

struct ParameterCase {
    const char* label;
    std::string text;
    // When false, the text is bound as a string whatever it looks like: {"a":1} stays seven
    // characters of text.
    bool sniff;
    // Compact JSON of the bound value, or, for a failure, the message.
    std::string expectedJson;
    std::string expectedError;
};

TEST(DeserializeParameter, SniffsStructuredTextsAndKeepsTheRestAsStrings) {
    // Two MessagePack arrays, [1] then [2]: an argument text binds the first one.
    const std::string twoArrays("\x91\x01\x91\x02", 4);
    // Binary rows pass an explicit length and split the literal before "a", because "\xA1a" would
    // be read as one longer hex escape. In the cut array, 0x92 announces two elements, 0xA1 and
    // "a" supply one, and the data ends after three bytes, hence position 3.
    const std::vector<ParameterCase> cases = {
        {"json array", "[1,2]", true, "[1,2]", ""},
        {"json after spaces", "  [1,2]", true, "[1,2]", ""},
        {"tab is not a blank", "\t[1,2]", true, "\"\\t[1,2]\"", ""},
        {"yaml document", "---\na: 1", true, "{\"a\":1}", ""},
        {"message pack, first value only", twoArrays, true, "[1]", ""},
        {"plain text", "hello", true, "\"hello\"", ""},
        {"json text without sniffing", "{\"a\":1}", false, "\"{\\\"a\\\":1}\"", ""},
        {"numbers stay text", "42", true, "\"42\"", ""},
        {"bad json", "[1,", true, "",
         "Couldn't deserialize JSON value for parameter 'list' of 'GetThings': "},
        {"bad yaml", "---\n[", true, "",
         "Couldn't deserialize YAML value for parameter 'list' of 'GetThings': "},
        {"bad message pack", std::string("\x91\xC1", 2), true, "",
         "Couldn't deserialize MessagePack value for parameter 'list' of 'GetThings': "},
        {"message pack cut inside an array",
         std::string("\x92\xA1"
                     "a",
                     3),
         true, "",
         "Couldn't deserialize MessagePack value for parameter 'list' of 'GetThings': "
         "Incomplete MessagePack data at position 3"},
    };
    // Only the name is filled in; the failure messages quote it together with the parameter name
    // "list".
    BindingFunctionDescriptor function;
    function.name = "GetThings";
    for (const ParameterCase& c : cases) {
        CallResult result;
        BindingProperty target;
        target.SetString("before");
        DeserializeParameter(result, target, &function, "list", c.text, c.sniff);
        ExpectDecoded(result, target, c.expectedJson, c.expectedError, c.label);
        if (!c.expectedError.empty()) {
            // The reader's own message follows the frame.
            EXPECT_GT(ErrorOf(result).size(), c.expectedError.size()) << c.label;
        }
    }
}

struct BodyCase {
    const char* label;
    const char* contentType;
    std::string body;
    std::string expectedJson;
    std::string expectedError;
};

// Matching ignores letter case and anything after the known prefix, so "application/x-msgpack-ext"
// still selects MessagePack. The type alone decides: "text/json" is refused although its body is
// valid JSON. Unlike an argument text, a MessagePack body must hold one value and nothing after
// it.
TEST(DecodeRequestBody, ChoosesTheReaderByContentTypePrefix) {
    const std::string mapOne(
        "\x81\xA1"
        "a\x01",
        4);  // {"a": 1}
    // The nested map row keeps four of its six bytes: an array of one, a map of one and the key
    // "a", but no value, so decoding stops at position 4. The empty MessagePack body is a success:
    // the target loses "before" and its JSON text is empty.
    const std::vector<BodyCase> cases = {
        {"json", "application/json", "{\"a\":1}", "{\"a\":1}", ""},
        {"letter case and charset ignored", "Application/JSON; charset=utf-8", "[true]", "[true]",
         ""},
        {"json api", "application/vnd.api+json", "[1]", "[1]", ""},
        {"yaml", "application/x-yaml", "a: x", "{\"a\":\"x\"}", ""},
        {"message pack", "application/x-msgpack", mapOne, "{\"a\":1}", ""},
        {"message pack prefix", "application/x-msgpack-ext", mapOne, "{\"a\":1}", ""},
        {"text stops at a zero byte", "application/json", std::string("[1]\0[", 5), "[1]", ""},
        {"unknown type", "text/json", "[1]", "", "Unsupported body content type"},
        {"yaml under another name", "text/x-yaml", "a: 1", "", "Unsupported body content type"},
        {"no content type", nullptr, "[1]", "", "Unsupported body content type"},
        {"trailing message pack", "application/x-msgpack", mapOne + mapOne, "",
         "Extra MessgePack data found in body"},
        {"reader failure", "application/json", "[1,", "", "Error: "},
        // A body cut short inside a container is not the value it began: ["a"] of two, or []
        // of 4,294,967,295.
        {"array cut short", "application/x-msgpack",
         std::string("\x92\xA1"
                     "a",
                     3),
         "",
         "Incomplete MessagePack data at position 3: the data ends inside an open array or map."},
        {"array of none present", "application/x-msgpack", std::string("\xDD\xFF\xFF\xFF\xFF", 5),
         "", "Incomplete MessagePack data at position 5: "},
        {"map key without its value", "application/x-msgpack",
         std::string("\x81\xA1"
                     "a",
                     3),
         "", "Incomplete MessagePack data at position 3: "},
        {"nested map cut short", "application/x-msgpack",
         std::string("\x91\x81\xA1"
                     "a\x01\x01",
                     6)
             .substr(0, 4),
         "", "Incomplete MessagePack data at position 4: "},
        {"empty message pack body", "application/x-msgpack", "", "", ""},
    };
    for (const BodyCase& c : cases) {
        HostRequest request{};
        request.contentType = c.contentType;
        request.body = reinterpret_cast<const uint8_t*>(c.body.data());
        // The length comes from size(), so a zero byte inside the body is counted: "[1]\0[" is
        // sent as five bytes and the reader has to stop at the zero itself.
        request.bodyLength = static_cast<uint32_t>(c.body.size());
        CallResult result;
        BindingProperty target;
        target.SetString("before");
        DecodeRequestBody(result, target, request);
        ExpectDecoded(result, target, c.expectedJson, c.expectedError, c.label);
    }
}

TEST(DecodeRequestBody, ReadsNoFurtherThanTheBodyLength) {
    // No terminator after the last byte: a read past bodyLength leaves the block.
    std::vector<uint8_t> bytes = {'[', '1', ']'};
    HostRequest request{};
    request.contentType = "application/json";
    request.body = bytes.data();
    request.bodyLength = 3;
    CallResult result;
    BindingProperty target;
    DecodeRequestBody(result, target, request);
    EXPECT_EQ(ErrorOf(result), "");
    EXPECT_EQ(JsonOf(target), "[1]");
}

}  // namespace
}  // namespace Ostrel
