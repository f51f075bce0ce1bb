/*
 * Registers types with a BindingRegistry through TypeBuilder calls and checks the descriptors that
 * result. RegisterType hands out a builder, Field, AddTag and AddEnumValue write through it into
 * one descriptor, and the tests read that descriptor back through Type(). The fixture gives each
 * test its own registry with Rarity already in it, so a test starts without an Item or Loose type.
 * Refused, repeated, unnamed and moved-from registrations are covered too; these must leave the
 * descriptor as it was while the chained calls keep working.
 */
#include "binding/types/type_builder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "binding/converters/primitive_converters.h"
#include "binding/types/binding_registry.h"
#include "common/hash.h"

namespace Ostrel {
namespace {

enum class Rarity : int32_t { Common = 0, Epic = 2 };
// The fixture does not register this enum, so a field of this type gets the Enum kind but a null
// descriptor. Tests that need its descriptor register it themselves.
enum class Loose : int32_t { Any = 0 };

// The members stand in the order in which RegisterItem adds them, and the tests rely on that order
// when they index fields: 5 is weight, 7 is rarity and 8 is loose. Moving a member or a Field call
// means updating those indexes and the expected table.
struct Item {
    int32_t count;
    uint32_t flags;
    int64_t id;
    uint64_t size;
    bool owned;
    double weight;
    std::string name;
    Rarity rarity;
    Loose loose;
};

// A member type whose type reference counts how often a builder asks for it.
struct Counted {
    int value = 0;
    bool operator==(const Counted&) const = default;
};
// Shared by the whole process and not reset by the fixture, so a test that reads it has to set it
// to zero first.
int gCountedReferences = 0;

}  // namespace

// An explicit specialization has to be declared in a namespace that encloses the primary template,
// so the unnamed namespace is closed before it and reopened after it. It must also come before the
// first use of Field<Counted>.
template <>
struct BindingCaster<Counted> {
    static BindingTypeReference TypeReference(const BindingRegistry*) {
        ++gCountedReferences;
        return {BindingTypeKind::Int32, BindingTypeKind::None, nullptr};
    }
    static void FromValue(BindingResult& status, Counted& native, const BindingProperty& value,
                          const char* name, BindingTypeDescriptor*, BindingRegistry*) {
        native.value = static_cast<int>(AssignSigned(status, value, name, -10, 10, "int32"));
    }
    static void ToValue(BindingResult& out, const Counted& native, BindingTypeDescriptor*,
                        BindingRegistry*) {
        out.Reset();
        out.value.SetSigned(native.value);
    }
};

namespace {

class TypeBuilderTest : public testing::Test {
protected:
    void SetUp() override {
        // Rarity has to be in the registry before a field of that type is added, since the test of
        // typed fields expects the rarity field to point to this descriptor.
        registry_.RegisterType<Rarity>("Rarity").AddEnumValue("Common", 0).AddEnumValue("Epic", 2);
    }

    // The builder is a temporary that ends with this statement, while the descriptor it returns is
    // read long afterwards; callers may keep the pointer as long as registry_ lives.
    BindingTypeDescriptor* RegisterItem() {
        return registry_.RegisterType<Item>("Item")
            .Field("count", &Item::count, "How many")
            .Field("flags", &Item::flags)
            .Field("id", &Item::id)
            .Field("size", &Item::size)
            .Field("owned", &Item::owned)
            .Field("weight", &Item::weight)
            .Field("name", &Item::name)
            .Field("rarity", &Item::rarity)
            .Field("loose", &Item::loose)
            .Description("An item.")
            .AddTag("loot")
            .Type();
    }

    BindingRegistry registry_;
};

TEST_F(TypeBuilderTest, TypedFieldsCarryTheirMemberTypes) {
    BindingTypeDescriptor* item = RegisterItem();
    using K = BindingTypeKind;
    struct Expected {
        const char* name;
        size_t offset;
        K kind;
        const StaticTypeRecord* staticType;
    };
    const Expected expected[] = {
        {"count", offsetof(Item, count), K::Int32, StaticType<int32_t>::Get()},
        {"flags", offsetof(Item, flags), K::UInt32, StaticType<uint32_t>::Get()},
        {"id", offsetof(Item, id), K::Int64, StaticType<int64_t>::Get()},
        {"size", offsetof(Item, size), K::UInt64, StaticType<uint64_t>::Get()},
        {"owned", offsetof(Item, owned), K::Bool, StaticType<bool>::Get()},
        {"weight", offsetof(Item, weight), K::Double, StaticType<double>::Get()},
        {"name", offsetof(Item, name), K::String, StaticType<std::string>::Get()},
        {"rarity", offsetof(Item, rarity), K::Enum, StaticType<Rarity>::Get()},
        {"loose", offsetof(Item, loose), K::Enum, StaticType<Loose>::Get()},
    };
    // An assertion rather than an expectation, as the loop below indexes both lists by the same i
    // and must not run past the shorter one.
    ASSERT_EQ(item->fields.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const BindingField& field = item->fields[i];
        SCOPED_TRACE(field.name);
        EXPECT_EQ(field.name, expected[i].name);
        EXPECT_EQ(field.nameHash, HashName(expected[i].name));
        EXPECT_EQ(field.offset, expected[i].offset);
        EXPECT_EQ(field.type.kind, expected[i].kind);
        EXPECT_EQ(field.type.elementKind, K::None);
        EXPECT_EQ(field.staticType, expected[i].staticType);
        // No export type was passed to Field, which shows as the kind None rather than as a copy
        // of the field's own type.
        EXPECT_EQ(field.exportType.kind, K::None);
        EXPECT_EQ(field.flags, 0u);
        EXPECT_EQ(field.optional, 0);
        EXPECT_EQ(field.owner, item);
        EXPECT_NE(field.converter, nullptr);
    }
    EXPECT_EQ(item->fields[0].description, "How many");
    EXPECT_EQ(item->fields[1].description, "");
    EXPECT_EQ(item->fields[7].type.descriptor, registry_.FindType("Rarity"));
    // Registered after nothing: the reference has no descriptor.
    EXPECT_EQ(item->fields[8].type.descriptor, nullptr);
    EXPECT_EQ(item->description, "An item.");
    EXPECT_EQ(item->tags, std::vector<std::string>{"loot"});
}

// Each field's converter reads and writes the member at its offset.
TEST_F(TypeBuilderTest, FieldConvertersReachTheirMembers) {
    BindingTypeDescriptor* item = RegisterItem();
    Item native{};
    // Field offsets count bytes, so the base is a byte pointer and base + offset is the address of
    // the member.
    auto* base = reinterpret_cast<unsigned char*>(&native);
    // Runs the converter of the field with this name on the member inside native. A name that
    // matches no field converts nothing and reports nothing, so the expectations on native after
    // the calls are what show that each value arrived.
    auto read = [&](const char* member, BindingProperty value) {
        for (const BindingField& field : item->fields) {
            if (field.name == member) {
                BindingResult status;
                field.converter->FromValue(status, base + field.offset, value, member,
                                           field.type.descriptor, &registry_, 0);
                EXPECT_TRUE(status.IsOk()) << status.GetErrorMessage();
            }
        }
    };
    BindingProperty text;
    // Every input is text, whatever the member's type, so each converter also has to parse. "Epic"
    // needs the enum's descriptor to become 2, and "0x20" is read as hexadecimal, 2 * 16 = 32.
    text.SetString("Epic");
    read("rarity", text);
    text.SetString("-3");
    read("count", text);
    text.SetString("0x20");
    read("size", text);
    text.SetString("sword");
    read("name", text);
    text.SetString("true");
    read("owned", text);
    EXPECT_EQ(native.rarity, Rarity::Epic);
    EXPECT_EQ(native.count, -3);
    EXPECT_EQ(native.size, 32u);
    EXPECT_EQ(native.name, "sword");
    EXPECT_TRUE(native.owned);

    const BindingField& weight = item->fields[5];
    native.weight = 2.5;
    BindingResult out;
    weight.converter->ToValue(out, base + weight.offset, nullptr, &registry_, 0, 0);
    EXPECT_EQ(out.value.GetDouble(), 2.5);
}

// The offset form stays for registrations that only know offsets; both forms build one record.
TEST_F(TypeBuilderTest, OffsetFormBuildsTheSameFieldsAsTheMemberForm) {
    const BindingTypeDescriptor* byMember = RegisterItem();
    // StaticType<void> registers the type without a native type, so it can stand beside Item in
    // one registry. An offset says nothing about the member's type, which is why this form names
    // it as a template argument.
    const BindingTypeDescriptor* byOffset =
        registry_.RegisterType(sizeof(Item), "ItemByOffset", StaticType<void>::Get(), false)
            .Field<int32_t>("count", offsetof(Item, count), "How many")
            .Field<uint32_t>("flags", offsetof(Item, flags))
            .Field<int64_t>("id", offsetof(Item, id))
            .Field<uint64_t>("size", offsetof(Item, size))
            .Field<bool>("owned", offsetof(Item, owned))
            .Field<double>("weight", offsetof(Item, weight))
            .Field<std::string>("name", offsetof(Item, name))
            .Field<Rarity>("rarity", offsetof(Item, rarity))
            .Field<Loose>("loose", offsetof(Item, loose))
            .Type();
    ASSERT_EQ(byOffset->fields.size(), byMember->fields.size());
    // The owner is not compared, because each field points to the descriptor it belongs to and the
    // two types differ there.
    for (size_t i = 0; i < byMember->fields.size(); ++i) {
        const BindingField& expected = byMember->fields[i];
        const BindingField& actual = byOffset->fields[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(actual.name, expected.name);
        EXPECT_EQ(actual.description, expected.description);
        EXPECT_EQ(actual.offset, expected.offset);
        EXPECT_EQ(actual.staticType, expected.staticType);
        EXPECT_EQ(actual.type.kind, expected.type.kind);
        EXPECT_EQ(actual.type.descriptor, expected.type.descriptor);
    }
}

struct Other {
    double a;
    int32_t b;
};

// A member pointer fixes the member type; what is left to get wrong is the structure. A member
// of another one would be read at an offset of the wrong record, so it is refused.
TEST_F(TypeBuilderTest, MemberOfAnotherStructureIsRefused) {
    TypeBuilder item = registry_.RegisterType<Item>("Item");
    // Other::b lies at offset 8, well inside Item, so a size check alone would let it through and
    // an int32_t would be read out of id. The refused call still returns the builder, and count is
    // added after it.
    item.Field("b", &Other::b).Field("count", &Item::count);
    ASSERT_EQ(item.Type()->fields.size(), 1u);
    EXPECT_EQ(item.Type()->fields[0].name, "count");

    // Without a native type only the size can be checked: a member past it is refused.
    TypeBuilder small =
        registry_.RegisterType(sizeof(Other), "Small", StaticType<void>::Get(), false);
    // Other::b fits into the size given. Item::name starts behind five other numeric and bool
    // members and id, beyond sizeof(Other), so it is refused.
    small.Field("b", &Other::b).Field("name", &Item::name);
    ASSERT_EQ(small.Type()->fields.size(), 1u);
    EXPECT_EQ(small.Type()->fields[0].name, "b");
    EXPECT_EQ(small.Type()->fields[0].offset, offsetof(Other, b));
    EXPECT_EQ(small.Type()->fields[0].type.kind, BindingTypeKind::Int32);

    // An existed builder adds nothing and checks nothing.
    TypeBuilder again = registry_.RegisterType<Item>("Item");
    again.Field("a", &Other::a);
    EXPECT_EQ(item.Type()->fields.size(), 1u);
}

TEST_F(TypeBuilderTest, SecondRegistrationCreatesNothing) {
    gCountedReferences = 0;  // counted across the process; this case counts its own asks
    TypeBuilder first = registry_.RegisterType<Item>("Item");
    first.Field<Counted>("first", 0);
    EXPECT_EQ(gCountedReferences, 1);

    TypeBuilder second = registry_.RegisterType<Item>("Item");
    ASSERT_TRUE(second.Existed());
    // Offsets 4 and 8 differ from the first field's 0 so that the LastOffset check below would
    // notice if either of these calls had taken effect.
    second.Field<Counted>("second", 4).Field<int32_t>("third", 8).AddTag("late");
    EXPECT_EQ(gCountedReferences, 1);  // no type reference, no converter for the second
    ASSERT_EQ(first.Type()->fields.size(), 1u);
    EXPECT_EQ(first.Type()->fields[0].name, "first");
    EXPECT_TRUE(first.Type()->tags.empty());
    EXPECT_EQ(second.LastOffset(), 0u);
}

TEST_F(TypeBuilderTest, AddFieldKeepsAnExportTypeOnlyWhenItNamesAKind) {
    TypeBuilder builder = registry_.RegisterType<Item>("Item");
    const BindingTypeReference none{};
    const BindingTypeReference text{BindingTypeKind::String};
    // AddField takes the finished parts instead of deriving them from a member type. A null
    // description is stored as an empty one, and a null converter is accepted here because the
    // test never converts through it. An export type that is passed but has the kind None counts
    // as none given.
    builder
        .AddField("a", nullptr, 4, StaticType<int32_t>::Get(), {BindingTypeKind::Int32}, &text,
                  kBindingFieldOmitEmpty, MakeBindingConverter<int32_t>(), 1)
        .AddField("b", "", 12, StaticType<int32_t>::Get(), {BindingTypeKind::Int32}, &none, 0,
                  nullptr, 0);
    const std::vector<BindingField>& fields = builder.Type()->fields;
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].exportType.kind, BindingTypeKind::String);
    EXPECT_EQ(fields[0].flags, kBindingFieldOmitEmpty);
    EXPECT_EQ(fields[0].optional, 1);
    EXPECT_EQ(fields[0].description, "");
    EXPECT_EQ(fields[1].exportType.kind, BindingTypeKind::None);
    EXPECT_EQ(builder.LastOffset(), 12u);
}

// Names compare by their bytes taken unsigned, as member keys do; equal names keep the order they
// were added in, so the later of two fields of one name is also met later.
TEST_F(TypeBuilderTest, FieldsAreListedInTheByteOrderOfTheirNames) {
    TypeBuilder builder = registry_.RegisterType<Item>("Item");
    for (const char* name : {"b", "a", "\xC3\xA9", "B", "a", "", "ab"}) {
        builder.Field<int32_t>(name, offsetof(Item, count));
    }
    const BindingTypeDescriptor& type = *builder.Type();
    // The list holds indexes into fields, which itself keeps the order of adding. The names were
    // added as b 0, a 1, \xC3\xA9 2, B 3, a 4, empty 5, ab 6. Sorted, they are empty, B, a, a, ab,
    // b, \xC3\xA9, which gives 5, 3, 1, 4, 6, 0, 2. Compared as signed bytes, 0xC3 would be
    // negative and index 2 would come before B.
    EXPECT_EQ(type.fieldsByName, (std::vector<uint32_t>{5, 3, 1, 4, 6, 0, 2}));
    for (uint32_t index : type.fieldsByName) {
        EXPECT_EQ(type.fields[index].nameHash, HashName(type.fields[index].name.c_str()));
    }
    // A repeated registration adds nothing to either list.
    registry_.RegisterType<Item>("Item").Field<int32_t>("0", 0);
    EXPECT_EQ(type.fieldsByName.size(), type.fields.size());
}

TEST_F(TypeBuilderTest, TagsAndEnumValues) {
    TypeBuilder builder = registry_.RegisterType<Loose>("Loose");
    // Empty and null tags are dropped without breaking the chain, so three tags remain of the five
    // passed.
    builder.AddTag("").AddTag(nullptr).AddTag("a").AddTags({"b", "c"});
    // A repeated enum name replaces the earlier entry, description included, instead of adding a
    // second one.
    builder.AddEnumValue("A", 1, "first").AddEnumValue("A", 5, "later");
    EXPECT_EQ(builder.Type()->tags, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(builder.Type()->values.size(), 1u);
    const BindingEnumValueDescriptor& a = builder.Type()->values.at("A");
    EXPECT_EQ(a.value, 5u);
    EXPECT_EQ(a.description, "later");
    EXPECT_EQ(a.owner, builder.Type());
}

// Registration runs inside the host process, where a thrown exception or undefined behaviour
// takes the host down with the plugin: a missing name must be survivable.
TEST_F(TypeBuilderTest, NullNamesAreSurvivable) {
    const size_t typeCount = registry_.GetTypes().size();
    // A null type name yields a builder without a descriptor. Its calls must do nothing, and
    // neither the type list nor the lookup by static type may show a trace of it, so Item can
    // still be registered under a real name below.
    TypeBuilder unnamed = registry_.RegisterType<Item>(nullptr);
    EXPECT_EQ(unnamed.Type(), nullptr);
    unnamed.Field<int32_t>("count", offsetof(Item, count)).AddEnumValue("A", 1).AddTag("t");
    EXPECT_EQ(registry_.GetTypes().size(), typeCount);
    EXPECT_EQ(registry_.FindTypeById(StaticType<Item>::Get(), &registry_), nullptr);

    TypeBuilder item = registry_.RegisterType<Item>("Item");
    // Unlike a type, a field with a null name is kept, under the empty name and with that name's
    // hash. Its null description is allowed as well.
    item.Field<int32_t>(nullptr, offsetof(Item, count), nullptr)
        .Field<std::string>("name", offsetof(Item, name));
    ASSERT_EQ(item.Type()->fields.size(), 2u);
    EXPECT_EQ(item.Type()->fields[0].name, "");
    EXPECT_EQ(item.Type()->fields[0].nameHash, HashName(""));
    EXPECT_EQ(item.Type()->fields[1].name, "name");

    TypeBuilder loose = registry_.RegisterType<Loose>("Loose");
    // A null enum name is likewise stored under the empty key, beside the named value.
    loose.AddEnumValue(nullptr, 3).AddEnumValue("Any", 0);
    ASSERT_EQ(loose.Type()->values.size(), 2u);
    EXPECT_EQ(loose.Type()->values.at("").value, 3u);
    EXPECT_EQ(loose.Type()->values.at("").name, "");
}

TEST_F(TypeBuilderTest, MovedFromBuilderIsInert) {
    TypeBuilder source = registry_.RegisterType<Item>("Item");
    // Fetched before the move, because source.Type() is null afterwards. Both builders' calls are
    // then judged by this one descriptor.
    BindingTypeDescriptor* item = source.Type();
    TypeBuilder target = std::move(source);
    EXPECT_EQ(source.Type(), nullptr);  // NOLINT(bugprone-use-after-move)
    // If the moved-from builder still reached the descriptor, "lost" would show up as a field or a
    // tag beside "kept".
    source.Field<int32_t>("lost", 0).AddTag("lost").AddEnumValue("Lost", 1);
    target.Field<int32_t>("kept", 0);
    ASSERT_EQ(item->fields.size(), 1u);
    EXPECT_EQ(item->fields[0].name, "kept");
    EXPECT_TRUE(item->tags.empty());
}

}  // namespace
}  // namespace Ostrel
