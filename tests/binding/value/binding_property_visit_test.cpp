/*
 * Walks one tree that holds a value of each kind and counts how often each visitor callback is
 * reached. CountingVisitor routes its overrides through Note, which bumps the counter of the
 * matching Slot. Accept drives the calls, and the test then compares the whole array of counters
 * at once, so a missed or doubled call shows up in its own position.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "binding/types/static_type.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_value_visitor.h"

// Only public headers here: a final visitor written by a user of the binding types must reach
// the one Accept that is defined in the library, and so compile and link.
namespace Ostrel {
namespace {

// The expected counts are listed by position in this order, so moving or adding an entry means
// changing that list too. Count must stay last, because it sizes the array.
enum class Slot {
    Null,
    Bool,
    Int64,
    Uint64,
    Double,
    String,
    Blob,
    Enum,
    StartArray,
    BeginElement,
    EndElement,
    EndArray,
    StartObject,
    Key,
    EndMember,
    EndObject,
    Count
};

class CountingVisitor final : public BindingValueVisitor {
public:
    std::array<int, static_cast<size_t>(Slot::Count)> calls{};

    bool Null() override { return Note(Slot::Null); }
    bool Bool(uint8_t) override { return Note(Slot::Bool); }
    bool Int64(int64_t) override { return Note(Slot::Int64); }
    bool Uint64(uint64_t) override { return Note(Slot::Uint64); }
    bool Double(double) override { return Note(Slot::Double); }
    bool String(const InternedString&) override { return Note(Slot::String); }
    bool Blob(const std::vector<uint8_t>&) override { return Note(Slot::Blob); }
    bool Enum(const BindingEnumValue&) override { return Note(Slot::Enum); }
    bool StartArray(uint32_t) override { return Note(Slot::StartArray); }
    bool BeginElement(uint32_t) override { return Note(Slot::BeginElement); }
    bool EndElement(uint32_t) override { return Note(Slot::EndElement); }
    bool EndArray() override { return Note(Slot::EndArray); }
    bool StartObject(uint32_t) override { return Note(Slot::StartObject); }
    bool Key(const InternedString&) override { return Note(Slot::Key); }
    bool EndMember(const InternedString&) override { return Note(Slot::EndMember); }
    bool EndObject() override { return Note(Slot::EndObject); }

private:
    // Answers true for each call, so the walk's own result is true as well and the counters carry
    // the real check.
    bool Note(Slot slot) {
        ++calls[static_cast<size_t>(slot)];
        return true;
    }
};

enum class Shade { Dark };

TEST(BindingPropertyVisitTest, AFinalVisitorWithOnlyPublicHeadersWalksEverySlot) {
    BindingProperty value;
    // Access by key is enough to create the member; left unset, it is the one that reaches Null.
    value["a"];
    value["b"].SetBool(1);
    value["c"].SetSigned(-3);
    value["d"].SetUnsigned(3);
    value["e"].SetDouble(0.5);
    value["f"].SetString("text");
    value["g"].SetBlob(std::vector<uint8_t>{7});
    value["h"].SetEnum({0, StaticType<Shade>::Get()});
    // These two elements and member "c" make the three Int64 calls; "i" itself accounts for the
    // single StartArray and EndArray.
    value["i"][0].SetSigned(1);
    value["i"][1].SetSigned(2);

    CountingVisitor visitor;
    EXPECT_TRUE(value.Accept(visitor));
    // Nine members, two elements, one array and one object (the root).
    const std::array<int, static_cast<size_t>(Slot::Count)> expected = {1, 1, 3, 1, 1, 1, 1, 1,
                                                                        1, 2, 2, 1, 1, 9, 9, 1};
    EXPECT_EQ(visitor.calls, expected);
}

}  // namespace
}  // namespace Ostrel
