/*
 * Tests the conversion of native structures to BindingProperty trees and back, as described by
 * types registered in a BindingRegistry. The fixture registers an enum and two structures, one
 * nested in the other, and pairs a native sample with the tree it must equal. The tests then go
 * through ConvertToValue and AssignFromValue, or pass a descriptor from FindType to the functions
 * beneath them. Several register further types in the test's own registry to get special flags,
 * repeated names or casters that fail. The last group calls the vector and map converters
 * directly, mainly without a registry.
 */
#include "binding/converters/struct_converter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "binding/converters/composite_converters.h"
#include "common/format.h"
#include "tests/binding/value_makers.h"

namespace Ostrel {
namespace {

using namespace Testing;

// The numbers must agree with the AddEnumValue calls in SetUp, which give them their names.
enum class Shade : uint32_t { None = 0, Dark = 1, Light = 2 };

// Holds a number and a string only, which makes its type a flat one for the tests of
// IsFlatStructure.
struct Inner {
    int32_t count = 0;
    std::string label;
    bool operator==(const Inner&) const = default;
};

// Covers a string, a nested structure, vectors and maps of both plain values and structures, an
// enum and a free-form value. The defaulted comparison lets a test check a whole round trip at
// once; a new member has to be added to SetUp, Sample and SampleValue as well.
struct Outer {
    std::string name;
    Inner inner;
    std::vector<int> numbers;
    std::vector<Inner> items;
    std::unordered_map<std::string, std::string> tags;
    std::unordered_map<std::string, Inner> byKey;
    Shade shade = Shade::None;
    BindingProperty extra;
    bool operator==(const Outer&) const = default;
};

// Must not be given to any registry in these tests, since they rely on its lookup failing.
struct Unregistered {
    int32_t x = 0;
};

// A member whose caster has no WriteValue, so that it is written through its ToValue, and which
// fails with its own message when it holds one.
struct Refusal {
    // Empty converts to the string "fine"; any other text becomes the error.
    std::string message;
};

// The order zulu, mike, alpha runs against the order of the names. When both zulu and alpha fail,
// the message therefore tells whether the order of the fields or of the names decided.
struct Refusals {
    Refusal zulu;
    int32_t mike = 0;
    Refusal alpha;
    std::vector<Refusal> list;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the template, and before its first
// use. The unnamed namespace is therefore closed above and opened again below.
template <>
struct BindingCaster<Refusal> {
    static BindingTypeReference TypeReference(const BindingRegistry*) {
        return {BindingTypeKind::String, BindingTypeKind::None, nullptr};
    }
    // Reading does nothing, as the tests only write this type.
    static void FromValue(BindingResult&, Refusal&, const BindingProperty&, const char*,
                          BindingTypeDescriptor*, BindingRegistry*) {}
    static void ToValue(BindingResult& out, const Refusal& native, BindingTypeDescriptor*,
                        BindingRegistry*) {
        // Clears what the result held, so that the outcome depends on this member alone.
        out.Reset();
        if (native.message.empty()) {
            out.value.SetString("fine");
        } else {
            out.SetError(native.message);
        }
    }
};

namespace {

// Uses EXPECT because ASSERT returns without a value, which a function with a result cannot do. A
// text that does not parse marks the test as failed and the caller goes on with whatever value is
// there.
BindingProperty Json(const char* text) {
    BindingResult parsed = ParseJson(text);
    EXPECT_TRUE(parsed.IsOk()) << text;
    return parsed.value;
}

// This type is registered itself, so a failure to convert it can only come from the elements of
// its list.
struct HoldsUnregistered {
    std::vector<Unregistered> list;
};

// GoogleTest builds a new fixture for each test, so a test may add types to registry_ or change
// its descriptors without touching the others.
class StructConverterTest : public testing::Test {
protected:
    void SetUp() override {
        registry_.RegisterType<Shade>("Shade")
            .AddEnumValue("None", 0)
            .AddEnumValue("Dark", 1)
            .AddEnumValue("Light", 2);
        registry_.RegisterType<Inner>("Inner")
            .Field("count", &Inner::count)
            .Field("label", &Inner::label);
        // Field order differs from key order on purpose: "name" before "inner".
        registry_.RegisterType<Outer>("Outer")
            .Field("name", &Outer::name)
            .Field("inner", &Outer::inner)
            .Field("numbers", &Outer::numbers)
            .Field("items", &Outer::items)
            .Field("tags", &Outer::tags)
            .Field("byKey", &Outer::byKey)
            .Field("shade", &Outer::shade)
            .Field("extra", &Outer::extra);
        registry_.RegisterType<HoldsUnregistered>("HoldsUnregistered")
            .Field("list", &HoldsUnregistered::list);
    }

    // Each member differs from its default, so one that a conversion skips makes the comparison
    // fail. The tag e maps to an empty string, which has to survive as a member.
    static Outer Sample() {
        Outer outer;
        outer.name = "box";
        outer.inner = {7, "seven"};
        outer.numbers = {1, -2, 3};
        outer.items = {{1, "a"}, {2, "b"}};
        outer.tags = {{"k", "v"}, {"e", ""}};
        outer.byKey = {{"x", {9, "nine"}}};
        outer.shade = Shade::Light;
        outer.extra = Object({{"free", List({Signed(1), String("two")})}});
        return outer;
    }

    // The tree that Sample must convert to; the two have to be changed together.
    static BindingProperty SampleValue() {
        return Object({
            {"name", String("box")},
            {"inner", Object({{"count", Signed(7)}, {"label", String("seven")}})},
            {"numbers", List({Signed(1), Signed(-2), Signed(3)})},
            {"items", List({Object({{"count", Signed(1)}, {"label", String("a")}}),
                            Object({{"count", Signed(2)}, {"label", String("b")}})})},
            {"tags", Object({{"k", String("v")}, {"e", String("")}})},
            {"byKey", Object({{"x", Object({{"count", Signed(9)}, {"label", String("nine")}})}})},
            {"shade",
             [] {
                 BindingProperty value;
                 // An enum value keeps its number together with its type, here 2 for Light, and
                 // not the name.
                 value.SetEnum({2, StaticType<Shade>::Get()});
                 return value;
             }()},
            {"extra", Object({{"free", List({Signed(1), String("two")})}})},
        });
    }

    // The last argument is the name that messages use for the record as a whole; failures inside
    // it name the member instead.
    BindingResult Read(Outer& native, const BindingProperty& value) {
        return AssignFromValue(&registry_, native, value, "outer");
    }

    BindingRegistry registry_;
};

// Writing is compared with a tree built by hand before it is read back. A round trip alone would
// also pass if both directions made the same mistake.
TEST_F(StructConverterTest, WritesEveryMemberKindAndReadsItBack) {
    BindingResult written = ConvertToValue(&registry_, Sample());
    ASSERT_TRUE(written.IsOk()) << written.GetErrorMessage();
    EXPECT_EQ(written.value, SampleValue());

    Outer read;
    BindingResult status = Read(read, written.value);
    ASSERT_TRUE(status.IsOk()) << status.GetErrorMessage();
    EXPECT_EQ(read, Sample());
}

// The enum conversions cross over here: the string "Dark" is read into an enum member, and an enum
// value of Shade is read into a string member, which gets the name "Dark" and not the number 1.
TEST_F(StructConverterTest, ReadsEnumMembersByNameAndStringsFromEnums) {
    Outer read;
    BindingProperty value =
        Object({{"shade", String("Dark")}, {"name", [] {
                                                BindingProperty e;
                                                e.SetEnum({1, StaticType<Shade>::Get()});
                                                return e;
                                            }()}});
    BindingResult status = Read(read, value);
    ASSERT_TRUE(status.IsOk()) << status.GetErrorMessage();
    EXPECT_EQ(read.shade, Shade::Dark);
    EXPECT_EQ(read.name, "Dark");
}

// One input for Outer with the outcome of reading it.
struct ReadCase {
    const char* label;
    BindingProperty input;
    const char* error;  // null: the read succeeds
    // May be left empty. It runs after failed reads as well, to pin what a failure leaves in the
    // native structure.
    std::function<void(const Outer&)> check;
};

// A message names the innermost structure member involved. Elements have no name of their own, so
// a bad entry of numbers is reported as 'numbers', while a bad count inside inner is reported as
// 'count'. Failures are reported in the order of the fields: with both name and inner wrong, it is
// name, although "inner" sorts first.
TEST_F(StructConverterTest, ReadsStructuresAsTheTableSays) {
    const std::vector<ReadCase> cases = {
        {"extra members are ignored, missing ones keep their defaults",
         Object({{"unknown", Signed(5)}, {"inner", Object({{"label", String("only")}})}}), nullptr,
         [](const Outer& o) {
             EXPECT_EQ(o.name, "preset");
             EXPECT_EQ(o.inner.count, 42);
             EXPECT_EQ(o.inner.label, "only");
         }},
        {"an empty member counts as missing", Object({{"name", BindingProperty()}}), nullptr,
         [](const Outer& o) { EXPECT_EQ(o.name, "preset"); }},
        {"an empty element stays default, the next one is read",
         Object({{"numbers", List({Signed(4), BindingProperty(), Signed(6)})},
                 {"items", List({BindingProperty(), Object({{"count", Signed(3)}})})}}),
         nullptr,
         [](const Outer& o) {
             // An empty element keeps its place, so {4, empty, 6} reads as 4, 0, 6 and the later
             // index does not move.
             EXPECT_THAT(o.numbers, testing::ElementsAre(4, 0, 6));
             EXPECT_THAT(o.items, testing::ElementsAre(Inner{}, Inner{3, ""}));
         }},
        {"an empty map member makes no entry",
         Object({{"tags", Object({{"gone", BindingProperty()}, {"kept", String("yes")}})},
                 {"byKey", Object({{"gone", BindingProperty()}})}}),
         nullptr,
         [](const Outer& o) {
             // A map differs from a vector here: an empty member is skipped altogether. The preset
             // "old" entry is gone too, since reading replaces the map and does not merge into it.
             EXPECT_EQ(o.tags, (std::unordered_map<std::string, std::string>{{"kept", "yes"}}));
             EXPECT_TRUE(o.byKey.empty());
         }},
        {"a bad element names the vector and leaves later elements default",
         Object({{"numbers", List({Signed(1), String("abc"), Signed(3)})}}),
         "Value abc for 'numbers' of type int32 is in an incorrect format",
         [](const Outer& o) { EXPECT_THAT(o.numbers, testing::ElementsAre(1, 0, 0)); }},
        {"a nested member's failure names that member only",
         Object({{"inner", Object({{"count", String("abc")}})}}),
         "Value abc for 'count' of type int32 is in an incorrect format", nullptr},
        {"a member of a vector element names the member only",
         Object({{"items",
                  List({Object({{"label", String("ok")}}), Object({{"label", Bool(true)}})})}}),
         "Couldn't assign value to 'label' because the input is not a string.",
         [](const Outer& o) { EXPECT_EQ(o.items.at(0).label, "ok"); }},
        {"a map entry that is not a structure names the map",
         Object({{"byKey", Object({{"x", String("flat")}})}}),
         "Couldn't assign value to 'byKey' of type Inner because the input not a structure.",
         nullptr},
        {"a nested structure read from a collection names its member",
         Object({{"inner", List({Signed(1)})}}),
         "Couldn't assign value to 'inner' of type Inner because the input not a structure.",
         nullptr},
        {"a vector read from a structure", Object({{"numbers", Object({{"a", Signed(1)}})}}),
         "Couldn't assign value to 'numbers' of type vector because the input not a collection.",
         nullptr},
        {"a map read from a collection", Object({{"tags", List({String("a")})}}),
         "Couldn't assign value to 'tags' of type map because the input not a structure.",
         [](const Outer& o) { EXPECT_TRUE(o.tags.empty()); }},
        {"the first failure in field order is the one reported",
         Object({{"inner", List({})}, {"name", List({})}}),
         "Couldn't assign value to 'name' because the input is not a string.", nullptr},
        {"an invalid enum value names the member", Object({{"shade", Signed(7)}}),
         "7 is not a valid Shade enumeration value for 'shade'.", nullptr},
        {"the whole record read from a collection", List({Object({})}),
         "Couldn't assign value to 'outer' of type Outer because the input not a structure.",
         nullptr},
        {"the whole record read from nothing", BindingProperty(),
         "A value for 'outer' is required.", nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        Outer native;
        // These presets differ from the defaults of Outer. A member that was left alone can thus
        // be told from one that was reset, and the old tag shows whether the map was emptied.
        native.name = "preset";
        native.inner.count = 42;
        native.tags = {{"old", "entry"}};
        BindingResult status = Read(native, c.input);
        if (c.error == nullptr) {
            // EXPECT and not ASSERT, so the check below still runs and a failing row does not end
            // the table.
            EXPECT_TRUE(status.IsOk()) << status.GetErrorMessage();
        } else {
            EXPECT_FALSE(status.IsOk());
            EXPECT_EQ(status.GetErrorMessage(), c.error);
        }
        if (c.check) {
            c.check(native);
        }
    }
}

// Members are built in place in the order of their names; a table without that order (one
// filled in by hand) is taken as it stands. Both give the same value, also into a structure that
// holds members already, and the later of two fields of one name wins in both.
TEST_F(StructConverterTest, MembersBuiltInNameOrderEqualThoseBuiltInTableOrder) {
    // The name v is registered for second and then for first. If the earlier field won, v would be
    // 2; the later one gives 1.
    struct Twice {
        int32_t first = 1;
        int32_t second = 2;
    };
    registry_.RegisterType(sizeof(Twice), "Twice", StaticType<void>::Get(), false)
        .Field("v", &Twice::second)
        .Field("u", &Twice::first)
        .Field("v", &Twice::first);
    BindingTypeDescriptor* outer = registry_.FindType("Outer");
    BindingTypeDescriptor* twice = registry_.FindType("Twice");
    // The first pass needs the name order to be complete. Were it empty or short, both passes
    // might take the same path and prove nothing.
    ASSERT_EQ(outer->fieldsByName.size(), outer->fields.size());
    const Outer sample = Sample();
    const Twice pair;
    std::vector<BindingProperty> built;
    for (bool byName : {true, false}) {
        SCOPED_TRACE(byName);
        // Both orders are kept so that they can be put back at the end of the pass; the
        // descriptors belong to the registry, and clearing the order there is what forces building
        // in table order.
        std::vector<uint32_t> order = outer->fieldsByName;
        std::vector<uint32_t> pairOrder = twice->fieldsByName;
        if (!byName) {
            outer->fieldsByName.clear();
            twice->fieldsByName.clear();
        }
        BindingResult fresh;
        FromNativeStruct(fresh, &sample, outer, &registry_);
        ASSERT_TRUE(fresh.IsOk()) << fresh.GetErrorMessage();
        EXPECT_EQ(fresh.value, SampleValue());

        // The target already holds name, which is replaced, and zzz and a, which the type does not
        // know and which stay. They sort after and before the type's own members, so new members
        // have to be placed between the old ones.
        BindingResult held(Object({{"name", String("old")}, {"zzz", Signed(1)}, {"a", Bool(1)}}));
        FromNativeStruct(held, &sample, outer, &registry_);
        BindingProperty expected = SampleValue();
        expected["zzz"].SetSigned(1);
        expected["a"].SetBool(1);
        EXPECT_EQ(held.value, expected);

        BindingResult both;
        FromNativeStruct(both, &pair, twice, &registry_);
        EXPECT_EQ(both.value, Object({{"u", Signed(1)}, {"v", Signed(1)}}));
        // Kept for the comparison after the loop; held is not used again in this pass.
        built.push_back(std::move(held.value));
        outer->fieldsByName = order;
        twice->fieldsByName = pairOrder;
    }
    EXPECT_EQ(built[0], built[1]);
}

// A rewrite holds what a new write of the same value holds, whatever the target held before:
// an earlier value of the type (each member of every kind replaced, none left over), a value of
// another layout, a scalar or nothing. Only a member kept in the type's layout stays.
TEST_F(StructConverterTest, ARewriteHoldsWhatANewWriteHolds) {
    const BindingTypeDescriptor* outer = registry_.FindType("Outer");
    const BindingTypeDescriptor* inner = registry_.FindType("Inner");
    Outer other;
    other.name = "crate";
    other.inner = {0, ""};
    other.items = {{3, "c"}};
    other.extra = String("loose");
    // The sequence makes the containers shrink, become empty and fill again, while extra goes from
    // a structure to a string to nothing and back.
    std::vector<Outer> samples = {Sample(), other, Outer{}, Sample()};
    BindingResult kept;
    for (const Outer& sample : samples) {
        SCOPED_TRACE(sample.name);
        BindingResult fresh;
        FromNativeStruct(fresh, &sample, outer, &registry_);
        // One result is carried through all samples, so each rewrite meets the value of the sample
        // before it; the first meets an empty one. Anything left over shows against the fresh
        // conversion.
        RewriteStructMembers(kept, kept.value, &sample, outer, &registry_);
        ASSERT_TRUE(kept.IsOk()) << kept.GetErrorMessage();
        EXPECT_EQ(kept.value, fresh.value);
    }

    const Inner small{5, "five"};
    BindingResult expected;
    FromNativeStruct(expected, &small, inner, &registry_);
    // These targets come from the JSON reader, not from a conversion. Each must end with count and
    // label alone: the first loses its extra member, the second gains a count, the number becomes
    // a structure. The last has the right names already.
    for (const char* before : {R"({"count":1,"label":"x","more":2})", R"({"label":"x"})", R"(3)",
                               R"({"count":1,"label":"x"})"}) {
        SCOPED_TRACE(before);
        BindingResult target(Json(before));
        RewriteStructMembers(target, target.value, &small, inner, &registry_);
        ASSERT_TRUE(target.IsOk()) << target.GetErrorMessage();
        EXPECT_EQ(target.value, expected.value);
    }

    const Inner earlier{1, "x"};
    BindingResult target;
    FromNativeStruct(target, &earlier, inner, &registry_);
    // The member to keep is told by its address inside the target, so the pointer has to come from
    // the very value that is rewritten.
    const BindingProperty* label = &target.value.FindMember("label");
    RewriteStructMembers(target, target.value, &small, inner, &registry_, label);
    // The count went from 1 to 5, but label is still "x" and not "five".
    EXPECT_EQ(ToJson(target.value, nullptr, ""), R"({"count":5,"label":"x"})");
    BindingResult failed;
    // With an error already in the status, the rewrite changes neither the message nor the target.
    failed.SetError("earlier");
    RewriteStructMembers(failed, target.value, &small, inner, &registry_);
    EXPECT_EQ(failed.GetErrorMessage(), "earlier");
    EXPECT_EQ(ToJson(target.value, nullptr, ""), R"({"count":5,"label":"x"})");
}

TEST(FlatStructureTest, OnlyAStructureWhoseMembersHoldNothingOfTheirOwnIsFlat) {
    const struct {
        const char* json;
        bool flat;
    } kCases[] = {
        {R"({})", true},
        {R"({"a":1,"b":"two","c":null,"d":true,"e":1.5})", true},
        {R"({"a":[],"b":{}})", true},
        {R"({"a":[1]})", false},
        {R"({"a":{"b":1}})", false},
        {R"([1,2])", false},
        {R"("text")", false},
    };
    // Empty lists and structures as members still count as flat because there is nothing inside
    // them. A value that is not a structure itself is never flat, not even a plain text.
    for (const auto& c : kCases) {
        EXPECT_EQ(IsFlatStructure(Json(c.json)), c.flat) << c.json;
    }
}

// A type none of whose fields holds elements or members answers for its values unseen; one that
// may hold them has its values looked at.
TEST_F(StructConverterTest, AFlatTypeAnswersForItsValues) {
    const BindingTypeDescriptor* inner = registry_.FindType("Inner");
    const BindingTypeDescriptor* outer = registry_.FindType("Outer");
    EXPECT_TRUE(IsFlatStructure(Json(R"({"count":1,"label":"x"})"), inner));
    // The type being flat is not enough: the value must be a structure in the first place.
    EXPECT_FALSE(IsFlatStructure(Json(R"(7)"), inner));
    // Outer has fields that may hold members, so the answer depends on the value. The sample has a
    // filled inner; the value below has only a name and an empty list and is flat.
    EXPECT_FALSE(IsFlatStructure(SampleValue(), outer));
    EXPECT_TRUE(IsFlatStructure(Json(R"({"name":"box","numbers":[]})"), outer));
}

// Whatever order the members are built in, the message is that of the first failing field in
// table order, as for a caster that writes through its ToValue, here in a list as well.
TEST_F(StructConverterTest, AFailureNamesTheFirstFailingFieldInTableOrder) {
    registry_.RegisterType<Refusals>("Refusals")
        .Field("zulu", &Refusals::zulu)
        .Field("mike", &Refusals::mike)
        .Field("alpha", &Refusals::alpha)
        .Field("list", &Refusals::list);
    // An empty zulu or alpha converts without error; other text is the message it fails with.
    struct Case {
        const char* zulu;
        const char* alpha;
        std::vector<Refusal> list;
        const char* error;  // null: converted
    };
    // In the first row zulu wins although alpha comes first by name. In the fourth the second and
    // third elements would both fail, and the earlier one is reported. In the fifth alpha wins
    // over the list because its field was added before it.
    const std::vector<Case> cases = {
        {"zulu fails", "alpha fails", {}, "zulu fails"},
        {"", "alpha fails", {}, "alpha fails"},
        {"zulu fails", "", {}, "zulu fails"},
        {"", "", {{""}, {"second element fails"}, {"third"}}, "second element fails"},
        {"", "alpha fails", {{"element fails"}}, "alpha fails"},
        {"", "", {{""}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error != nullptr ? c.error : "converted");
        Refusals native{{c.zulu}, 7, {c.alpha}, c.list};
        BindingResult out = ConvertToValue(&registry_, native);
        if (c.error != nullptr) {
            EXPECT_EQ(out.GetErrorMessage(), c.error);
            // A failed conversion has no value to compare.
            continue;
        }
        ASSERT_TRUE(out.IsOk()) << out.GetErrorMessage();
        EXPECT_EQ(out.value, Object({{"alpha", String("fine")},
                                     {"list", List({String("fine")})},
                                     {"mike", Signed(7)},
                                     {"zulu", String("fine")}}));
    }
}

// A type keeps the layout of its structures once converted; a field added to it later, while it
// is still being registered, makes a new one. Threads that convert a type first at the same time
// all get its values.
TEST_F(StructConverterTest, ATypesLayoutFollowsItsFieldsAndServesEveryThread) {
    // The builder is kept so that a field can be added after the type has been converted once.
    TypeBuilder inner =
        registry_.RegisterType(sizeof(Inner), "Growing", StaticType<void>::Get(), false);
    inner.Field("label", &Inner::label);
    BindingTypeDescriptor* type = registry_.FindType("Growing");
    const Inner native{5, "five"};
    BindingResult before;
    // This first conversion, with label as the only field, settles the layout that the next field
    // has to replace.
    FromNativeStruct(before, &native, type, &registry_);
    EXPECT_EQ(before.value, Object({{"label", String("five")}}));
    inner.Field("count", &Inner::count);
    BindingResult after;
    FromNativeStruct(after, &native, type, &registry_);
    // A layout kept from before would have no place for count.
    EXPECT_EQ(after.value, Object({{"count", Signed(5)}, {"label", String("five")}}));

    // A second registry, whose Inner has not been converted yet, so that the threads meet at the
    // first conversion.
    BindingRegistry fresh;
    fresh.RegisterType<Inner>("Inner").Field("count", &Inner::count).Field("label", &Inner::label);
    std::vector<std::vector<Inner>> lists(4, std::vector<Inner>(50, native));
    // Sized before the threads start: each one writes only its own element, and the vector must
    // not move while they run.
    std::vector<BindingResult> results(lists.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < lists.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference and stays alive until they are joined.
        threads.emplace_back([&, i] { results[i] = ConvertToValue(&fresh, lists[i]); });
    }
    for (std::thread& thread : threads) {
        // The results may only be read after this, since the threads write them without a lock.
        thread.join();
    }
    for (const BindingResult& result : results) {
        ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
        ASSERT_EQ(result.value.Size(), 50u);
        // The last element stands for the list; after.value was built from the same native
        // structure.
        EXPECT_EQ(result.value.GetElement(49), after.value);
    }
}

// A converted structure's member names are records no tree owns, uncounted and shared by every
// tree, and outliving the registry: a tree holding them copies, compares, takes members by name
// and ends as any other, and a text of the same name interned in it is a record of its own.
TEST_F(StructConverterTest, MemberNamesOfConvertedStructuresAreSharedByEveryTree) {
    BindingResult first;
    // Declared outside the block so that both trees are still there when the registry is destroyed
    // at its end. All checks below run without it.
    BindingResult second;
    {
        BindingRegistry registry;
        registry.RegisterType<Inner>("Inner")
            .Field("count", &Inner::count)
            .Field("label", &Inner::label);
        first = ConvertToValue(&registry, std::vector<Inner>{{1, "count"}, {2, "b"}});
        second = ConvertToValue(&registry, Inner{3, "c"});
    }
    ASSERT_TRUE(first.IsOk() && second.IsOk());
    // Members are in the order of their names, so the first is count.
    const InternedString* key = first.value.GetElement(0).MemberBegin()->first;
    EXPECT_EQ(key->text, "count");
    EXPECT_EQ(key->refCount, kEternalRefCount);
    // The pointers are compared, not the texts: two separate trees, and two elements of one tree,
    // use the same record.
    EXPECT_EQ(second.value.MemberBegin()->first, key);
    EXPECT_EQ(first.value.GetElement(1).MemberBegin()->first, key);

    // The value "count" is the tree's own record; the name stays the shared one.
    const InternedString* text = first.value.GetElement(0).FindMember("label").GetStringRecord();
    EXPECT_NE(text, key);
    // One holder only, the label. The member name of the same text does not count towards this
    // record.
    EXPECT_EQ(text->refCount, 1u);
    // Looking up "count" by text must find the member under the shared name. If names were matched
    // by the tree's own record, a second member would appear and the size would be 3.
    BindingProperty& added = first.value[0]["count"];
    EXPECT_EQ(added.GetSigned(), 1);
    EXPECT_EQ(first.value.GetElement(0).Size(), 2u);

    BindingProperty copy = first.value;
    EXPECT_EQ(copy, first.value);
    EXPECT_EQ(copy.GetElement(1).MemberBegin()->first, key);
    copy[1]["extra"].SetString("count");
    // Brings a value over from another tree: the count of the second element changes from 2 to 3
    // while its shared name stays.
    copy[1].MemberBegin()->second.CopyFrom(second.value.FindMember("count"));
    EXPECT_EQ(copy.GetElement(1).FindMember("count").GetSigned(), 3);
    EXPECT_EQ(ToJson(copy, nullptr, ""),
              R"([{"count":1,"label":"count"},{"count":3,"extra":"count","label":"b"}])");
    // Ending the copy releases the texts it owns, so its string count falls to zero. The shared
    // name is not among them and keeps its count, which the check after it confirms.
    copy.Destroy();
    EXPECT_EQ(copy.Allocator()->StringCount(), 0u);
    EXPECT_EQ(key->refCount, kEternalRefCount);
}

TEST_F(StructConverterTest, AFailedStatusIsNeverOverwritten) {
    BindingResult status = BindingResult::Error("first");
    Outer native;
    native.numbers = {1, 2};
    native.name = "kept";
    // Each of the three calls gets a different input: an empty value where one is required, no
    // descriptor, and a good value with the right descriptor. The first two could replace the
    // message, and the third would set name to "box" if the status were ignored.
    AssignRequiredStruct(status, &native, BindingProperty(), "outer", registry_.FindType("Outer"),
                         &registry_, 0);
    AssignStruct(status, &native, SampleValue(), "outer", nullptr, &registry_, 0);
    AssignStruct(status, &native, SampleValue(), "outer", registry_.FindType("Outer"), &registry_,
                 0);
    EXPECT_EQ(status.GetErrorMessage(), "first");
    EXPECT_EQ(native.name, "kept");

    BindingResult out = BindingResult::Error("first");
    // The same rule when writing, again without a descriptor.
    FromNativeStruct(out, &native, nullptr, &registry_);
    EXPECT_EQ(out.GetErrorMessage(), "first");
}

TEST_F(StructConverterTest, RequiredFieldsMustBePresentAndNotEmpty) {
    struct Needs {
        int32_t must = 0;
        int32_t may = 0;
    };
    // The field must is added with its offset, type reference, flag and converter spelled out. It
    // alone has kBindingFieldRequired, so a missing may is no error.
    registry_.RegisterType(sizeof(Needs), "Needs", StaticType<Needs>::Get(), false)
        .AddField("must", "", offsetof(Needs, must), StaticType<int32_t>::Get(),
                  {BindingTypeKind::Int32, BindingTypeKind::None, nullptr}, nullptr,
                  kBindingFieldRequired, MakeBindingConverter<int32_t>(), 0)
        .Field("may", &Needs::may);
    const BindingTypeDescriptor* type = registry_.FindType("Needs");
    const char* expected =
        "Couldn't assign value to 'needs' of type Needs because the input structure doesn't have "
        "required field 'must'.";
    // An absent member and one that is present but empty count the same and give the same message.
    for (const BindingProperty& input :
         {Object({{"may", Signed(1)}}),
          Object({{"must", BindingProperty()}, {"may", Signed(1)}})}) {
        Needs native;
        BindingResult status;
        AssignStruct(status, &native, input, "needs", type, &registry_, 0);
        EXPECT_EQ(status.GetErrorMessage(), expected);
    }
    Needs native;
    BindingResult status;
    // Leaves out may, which is not required, and succeeds.
    AssignStruct(status, &native, Object({{"must", Signed(3)}}), "needs", type, &registry_, 0);
    EXPECT_TRUE(status.IsOk());
    EXPECT_EQ(native.must, 3);
}

TEST_F(StructConverterTest, UnregisteredStructuresFailInBothDirections) {
    BindingResult out = ConvertToValue(&registry_, Unregistered{});
    EXPECT_EQ(out.GetErrorMessage(),
              "Couldn't convert native value because it's an unregistered structure.");

    // The holder itself is known to the registry; the error comes from its elements and is passed
    // on as it is.
    HoldsUnregistered holder;
    holder.list.resize(2);
    out = ConvertToValue(&registry_, holder);
    EXPECT_EQ(out.GetErrorMessage(),
              "Couldn't convert native value because it's an unregistered structure.");

    Unregistered native;
    // The input has a matching x, so it is the missing registration and not the value that makes
    // this fail.
    BindingResult status = AssignFromValue(&registry_, native, Object({{"x", Signed(1)}}), "thing");
    EXPECT_EQ(status.GetErrorMessage(),
              "Couldn't assign value to 'thing' because the input is an unregistered structure "
              "or not a structure at all.");
}

TEST_F(StructConverterTest, ADescriptorOfAnotherTypeIsNotTrusted) {
    Inner native;
    BindingResult status;
    // Outer's fields lie at offsets that reach beyond an Inner. Following them would write outside
    // the native object, so the caster has to notice the mismatch and refuse, with the message
    // used for an unregistered type.
    BindingCaster<Inner>::FromValue(status, native, SampleValue(), "inner",
                                    registry_.FindType("Outer"), &registry_);
    EXPECT_EQ(status.GetErrorMessage(),
              "Couldn't assign value to 'inner' because the input is an unregistered structure "
              "or not a structure at all.");
    // Writing is refused as well, as it would read outside the object in the same way.
    BindingResult out;
    BindingCaster<Inner>::ToValue(out, native, registry_.FindType("Outer"), &registry_);
    EXPECT_FALSE(out.IsOk());
}

// Nine members of different kinds, each of which is empty by default: false, zero, no text, no
// elements, the enum's zero, no value.
struct Sparse {
    bool flag = false;
    int32_t number = 0;
    uint64_t big = 0;
    double real = 0.0;
    std::string text;
    std::vector<int> list;
    std::unordered_map<std::string, std::string> map;
    Shade shade = Shade::None;
    BindingProperty any;
};

TEST_F(StructConverterTest, LeavesOutEmptyMembersOnlyWhenTheFieldSaysSo) {
    // Registers the same structure under two names that differ only in the flags of their fields,
    // so a difference in the output is due to the flag.
    auto registerSparse = [this](const char* name, uint32_t flags) {
        registry_.RegisterType(sizeof(Sparse), name, StaticType<void>::Get(), false)
            .Field("flag", &Sparse::flag, "", flags)
            .Field("number", &Sparse::number, "", flags)
            .Field("big", &Sparse::big, "", flags)
            .Field("real", &Sparse::real, "", flags)
            .Field("text", &Sparse::text, "", flags)
            .Field("list", &Sparse::list, "", flags)
            .Field("map", &Sparse::map, "", flags)
            .Field("shade", &Sparse::shade, "", flags)
            .Field("any", &Sparse::any, "", flags);
        return registry_.FindType(name);
    };
    const BindingTypeDescriptor* omitting = registerSparse("Omitting", kBindingFieldOmitEmpty);
    const BindingTypeDescriptor* keeping = registerSparse("Keeping", 0);

    Sparse empty;
    BindingResult out;
    FromNativeStruct(out, &empty, omitting, &registry_);
    ASSERT_TRUE(out.IsOk());
    // Leaving out all members still gives a structure, not an empty value.
    EXPECT_TRUE(out.value.IsStructure());
    EXPECT_EQ(out.value.Size(), 0u);

    out.Reset();
    FromNativeStruct(out, &empty, keeping, &registry_);
    // Without the flag all nine members are written, empty or not; the empty text stays a string.
    EXPECT_EQ(out.value.Size(), 9u);
    EXPECT_TRUE(out.value.FindMember("text").IsString());
    EXPECT_EQ(out.value.FindMember("text").GetString(), "");

    // A value that is not a number is not empty; neither is any other non-zero member.
    Sparse full;
    full.flag = true;
    full.number = -1;
    full.big = 1;
    // NaN is unequal to zero, so a test for zero does not take it for empty.
    full.real = std::numeric_limits<double>::quiet_NaN();
    full.text = "t";
    // A list or map counts as empty by its number of entries, not by what they hold: a single 0,
    // or an empty key with an empty text, is enough to keep it.
    full.list = {0};
    full.map = {{"", ""}};
    full.shade = Shade::Dark;
    full.any.SetString("x");
    out.Reset();
    FromNativeStruct(out, &full, omitting, &registry_);
    EXPECT_EQ(out.value.Size(), 9u);
    EXPECT_TRUE(std::isnan(out.value.FindMember("real").GetDouble()));
}

TEST(CollectionConverterTest, RefusesACollectionBeyondTheElementLimitBeforeReserving) {
    // Bits, so the native side stays small while the count passes the limit.
    std::vector<bool> huge(static_cast<size_t>(BindingProperty::kMaxElementCount) + 1);
    BindingResult out;
    // Called without a descriptor and registry, which elements of type bool do not need.
    VectorToValue(out, huge, nullptr, nullptr);
    EXPECT_FALSE(out.IsOk());
    EXPECT_EQ(out.GetErrorMessage(),
              Format("Couldn't convert a vector of %1 elements because a collection holds at "
                     "most %2.",
                     BindingProperty::kMaxElementCount + 1ull, BindingProperty::kMaxElementCount));
}

// Keys that tie on their first eight bytes, bytes above 0x7F, the empty key and keys that a
// zero byte cuts to another key's name: every member is found, in byte order, whatever order
// the hash map hands the entries out in.
TEST(CollectionConverterTest, WritesAMapAsMembersInKeyOrder) {
    std::unordered_map<std::string, int32_t> native;
    const std::vector<std::string> keys = {"",          "a",         "ab",       "abcdefgh",
                                           "abcdefghi", "abcdefgha", "abcdefgz", "b",
                                           "\x7f",      "\x80",      "\xff\x01", "\xff"};
    for (size_t i = 0; i < keys.size(); ++i) {
        // The index serves as the value, so each key can be checked to have kept its own.
        native[keys[i]] = static_cast<int32_t>(i);
    }
    // Adds the names entry-10000 down to entry-5001. Long runs of them agree in their first eight
    // bytes, and in byte order entry-10000 comes before entry-5001. Their values start at 100,
    // clear of the indexes above.
    for (int i = 0; i < 5000; ++i) {
        native[Format("entry-%1", 10000 - i)] = 100 + i;
    }
    BindingResult out;
    MapToValue(out, native, nullptr, nullptr);
    ASSERT_TRUE(out.IsOk()) << out.GetErrorMessage();
    ASSERT_EQ(out.value.Size(), native.size());
    std::string previous;
    bool first = true;
    for (auto member = out.value.MemberBegin(); member != out.value.MemberEnd(); ++member) {
        const std::string& key = member->first->text;
        // std::string compares its bytes as unsigned, so "\x80" has to come after "\x7f" even
        // where char is signed.
        EXPECT_TRUE(first || previous < key) << previous << " before " << key;
        EXPECT_EQ(member->second.GetSigned(-1), native.at(key)) << key;
        previous = key;
        first = false;
    }

    // A zero byte ends a member name: the key and its cut form make one member.
    std::unordered_map<std::string, int32_t> cut = {{std::string("k\0x", 3), 1}, {"k", 1}};
    // Both entries have the value 1 because it is not settled which of them the hash map hands out
    // last. The result still holds the members of the large map, so a size of 1 also shows that
    // they were replaced.
    MapToValue(out, cut, nullptr, nullptr);
    ASSERT_TRUE(out.IsOk()) << out.GetErrorMessage();
    EXPECT_EQ(out.value.Size(), 1u);
    EXPECT_EQ(out.value.FindMember("k").GetSigned(), 1);
}

TEST(CollectionConverterTest, ReadingEmptiesTheNativeContainerEvenAfterAFailure) {
    std::vector<bool> flags = {true, false, true};
    BindingResult status = BindingResult::Error("earlier");
    // The status has failed before the call: the old flags are dropped all the same, and the one
    // element offered is not read.
    AssignVectorFromValue(status, flags, List({Bool(true)}), "flags", nullptr, nullptr);
    EXPECT_TRUE(flags.empty());

    std::unordered_map<std::string, std::string> map = {{"a", "b"}};
    AssignMapFromValue(status, map, Object({{"c", String("d")}}), "map", nullptr, nullptr);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(status.GetErrorMessage(), "earlier");

    status.Reset();
    AssignVectorFromValue(status, flags, List({Bool(true), String("0"), BindingProperty()}),
                          "flags", nullptr, nullptr);
    ASSERT_TRUE(status.IsOk()) << status.GetErrorMessage();
    // The string "0" reads as false, and the empty third element stays at the default, so the
    // vector still has three entries.
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false}));
}

// A container reports its own kind, the kind of its elements and, for structures, the descriptor
// of the element type. An unregistered structure is still of kind Struct, with a null descriptor,
// so the kind alone does not tell whether a type is known.
TEST(CollectionConverterTest, TypeReferencesNameTheElement) {
    BindingRegistry registry;
    // Registered without fields, since only the address of its descriptor is compared.
    registry.RegisterType<Inner>("Inner");
    BindingTypeDescriptor* inner = registry.FindType("Inner");
    struct Case {
        BindingTypeReference actual;
        BindingTypeReference expected;
    };
    const std::vector<Case> cases = {
        {BindingCaster<std::vector<int>>::TypeReference(&registry),
         {BindingTypeKind::Vector, BindingTypeKind::Int32, nullptr}},
        {BindingCaster<std::vector<std::string>>::TypeReference(&registry),
         {BindingTypeKind::Vector, BindingTypeKind::String, nullptr}},
        {BindingCaster<std::vector<BindingProperty>>::TypeReference(&registry),
         {BindingTypeKind::Vector, BindingTypeKind::Object, nullptr}},
        {BindingCaster<std::vector<Inner>>::TypeReference(&registry),
         {BindingTypeKind::Vector, BindingTypeKind::Struct, inner}},
        {BindingCaster<std::vector<Unregistered>>::TypeReference(&registry),
         {BindingTypeKind::Vector, BindingTypeKind::Struct, nullptr}},
        {BindingCaster<std::unordered_map<std::string, std::string>>::TypeReference(&registry),
         {BindingTypeKind::Map, BindingTypeKind::String, nullptr}},
        {BindingCaster<std::unordered_map<std::string, Inner>>::TypeReference(&registry),
         {BindingTypeKind::Map, BindingTypeKind::Struct, inner}},
        {BindingCaster<Inner>::TypeReference(&registry),
         {BindingTypeKind::Struct, BindingTypeKind::None, inner}},
        {BindingCaster<BindingProperty>::TypeReference(&registry),
         {BindingTypeKind::Object, BindingTypeKind::None, nullptr}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The rows have no labels, so the trace gives their index.
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].actual.kind, cases[i].expected.kind);
        EXPECT_EQ(cases[i].actual.elementKind, cases[i].expected.elementKind);
        EXPECT_EQ(cases[i].actual.descriptor, cases[i].expected.descriptor);
    }
}

}  // namespace
}  // namespace Ostrel
