/*
 * Pins down the order in which Accept calls a visitor and what it does with the answers.
 * RecordingVisitor turns each callback into a short text, appends it to calls, and answers false
 * when the text equals failOn. One test compares the full sequence for a nested tree; the other
 * makes chosen calls fail and looks at both the sequence and the result of Accept.
 */
#include "binding/value/binding_value_visitor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "binding/value/binding_property.h"

namespace Ostrel {
namespace {

enum class Phase { Lobby };

// Records every call; answers false from the calls named in failOn.
class RecordingVisitor : public BindingValueVisitor {
public:
    std::vector<std::string> calls;
    // Compared with the whole recorded text, argument included: "int 2" fails for the number 2 but
    // not for another integer.
    std::string failOn;

    bool Null() override { return Note("null"); }
    bool Bool(uint8_t value) override { return Note(Join("bool ", std::to_string(value))); }
    bool Int64(int64_t value) override { return Note(Join("int ", std::to_string(value))); }
    bool Uint64(uint64_t value) override { return Note(Join("uint ", std::to_string(value))); }
    bool Double(double value) override { return Note(Join("double ", std::to_string(value))); }
    bool String(const InternedString& value) override { return Note(Join("string ", value.text)); }
    bool Blob(const std::vector<uint8_t>& bytes) override {
        return Note(Join("blob ", std::to_string(bytes.size())));
    }
    bool Enum(const BindingEnumValue& value) override {
        // Shows that the enum's type reaches the visitor along with its number; a different type
        // would be recorded as " ?".
        return Note(Join("enum ", std::to_string(value.value) +
                                      (value.type == StaticType<Phase>::Get() ? " Phase" : " ?")));
    }
    bool StartArray(uint32_t count) override { return Note(Join("[", std::to_string(count))); }
    bool BeginElement(uint32_t index) override { return Note(Join("<", std::to_string(index))); }
    bool EndElement(uint32_t index) override { return Note(Join(std::to_string(index), ">")); }
    bool EndArray() override { return Note("]"); }
    bool StartObject(uint32_t count) override { return Note(Join("{", std::to_string(count))); }
    bool Key(const InternedString& key) override { return Note(Join("key ", key.text)); }
    bool EndMember(const InternedString& key) override { return Note(Join("end ", key.text)); }
    bool EndObject() override { return Note("}"); }

private:
    // Takes views, so the temporaries from std::to_string must live through the call; they do,
    // since they last until the end of the caller's full expression. The result is a string of its
    // own.
    static std::string Join(std::string_view a, std::string_view b, std::string_view c = {}) {
        std::string joined;
        joined.reserve(a.size() + b.size() + c.size());
        joined.append(a).append(b).append(c);
        return joined;
    }
    bool Note(std::string call) {
        // The comparison has to come before the move below, which leaves call with unspecified
        // content.
        bool result = call != failOn;
        calls.push_back(std::move(call));
        return result;
    }
};

TEST(BindingValueVisitorTest, AcceptWalksTheTreeInOrderWithMembersByKey) {
    BindingProperty value;
    // Members are added as z, a, m, b, c but expected as a, b, c, m, z, so insertion order cannot
    // pass by chance. Array elements keep their index order.
    value["z"][0].SetBool(1);
    value["z"][1].SetBlob(std::vector<uint8_t>{1, 2, 3});
    value["a"].SetEnum({2, StaticType<Phase>::Get()});
    value["m"]["n"].SetUnsigned(4);
    // Added after "n" yet visited before it, so the ordering by key holds in nested objects too;
    // unset, it is visited as null.
    value["m"]["k"];
    value["b"].SetSigned(-1);
    value["c"].SetString("s");

    RecordingVisitor visitor;
    EXPECT_TRUE(value.Accept(visitor));
    std::vector<std::string> expected = {
        "{5",    "key a", "enum 2 Phase", "end a", "key b", "int -1", "end b", "key c",  "string s",
        "end c", "key m", "{2",           "key k", "null",  "end k",  "key n", "uint 4", "end n",
        "}",     "end m", "key z",        "[2",    "<0",    "bool 1", "0>",    "<1",     "blob 3",
        "1>",    "]",     "end z",        "}"};
    EXPECT_EQ(visitor.calls, expected);
}

TEST(BindingValueVisitorTest, ResultsDoNotStopTheWalkAndTheLastCallDecides) {
    BindingProperty value;
    value[0].SetDouble(1.5);
    value[1].SetSigned(2);

    RecordingVisitor failingInside;
    failingInside.failOn = "int 2";
    EXPECT_TRUE(value.Accept(failingInside));
    EXPECT_EQ(failingInside.calls.back(), "]");
    // The eight calls are "[2", "<0", the double, "0>", "<1", "int 2", "1>" and "]": three follow
    // the failing one, and the last of them answers true.
    EXPECT_EQ(failingInside.calls.size(), 8u);

    RecordingVisitor failingAtEnd;
    failingAtEnd.failOn = "]";
    EXPECT_FALSE(value.Accept(failingAtEnd));

    // An unset root makes a single call, which is therefore also the last one, so its false
    // becomes the result.
    BindingProperty scalar;
    RecordingVisitor failingNull;
    failingNull.failOn = "null";
    EXPECT_FALSE(scalar.Accept(failingNull));
    EXPECT_EQ(failingNull.calls, std::vector<std::string>{"null"});
}

}  // namespace
}  // namespace Ostrel
