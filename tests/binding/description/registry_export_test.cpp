/*
 * Exports hand-built function, type and event descriptors into HostApiArrays and checks the
 * resulting entries. A fixture fills the descriptors and the name maps before each test; a test
 * may then drop a map entry or edit a descriptor, and calls ExportApiDescription with an
 * ApiExportState that stays in scope while the entries are read. Entries form null-terminated
 * linked lists with a separate count, so the tests follow next links and compare the length with
 * the count. A last test checks the numeric codes for type kinds on their own.
 */
#include "binding/description/registry_export.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Ostrel {
namespace {

// Returns the field by value, so the gtest macros, which take their arguments by reference, bind
// to a temporary copy and not to the member inside the entry.
template <typename T>
T Get(T field) {
    return field;
}

// Counts the entries reachable through the next links from the first.
template <typename Entry>
uint32_t Walk(const Entry* first) {
    uint32_t count = 0;
    // A null first entry gives 0. The loop relies on the last entry having a null next link, and
    // would not end on a circular list.
    for (const Entry* entry = first; entry != nullptr; entry = Get(entry->next)) {
        ++count;
    }
    return count;
}

// A small registry's worth of descriptors: an enum, a structure using it, a function taking
// the structure and returning a vector of the enum, and an event carrying the structure.
class ApiExportTest : public ::testing::Test {
protected:
    // Builds descriptors that point at one another as fixture members, so these pointers stay
    // valid for the whole test.
    void SetUp() override {
        rarity.name = "Rarity";
        rarity.isEnum = 1;
        rarity.nativeSize = 4;
        // Epic goes in before Common, yet the type test expects Common first, so the exported
        // order has to come from the names and not from insertion.
        rarity.values["Epic"] = {4, "Epic", "rare", &rarity};
        rarity.values["Common"] = {1, "Common", "", &rarity};

        item.name = "Item";
        item.nameSpace = "Loot";
        item.nativeSize = 24;
        item.description = "an item";
        item.tags = {"a", "b"};
        item.fields.resize(2);
        item.fields[0].name = "rarity";
        item.fields[0].offset = 0;
        // The three parts are the kind, the element kind and the descriptor of the named type. The
        // element kind is None unless the kind is Vector.
        item.fields[0].type = {BindingTypeKind::Enum, BindingTypeKind::None, &rarity};
        item.fields[1].name = "count";
        item.fields[1].description = "how many";
        item.fields[1].offset = 8;
        item.fields[1].type = {BindingTypeKind::Int64, BindingTypeKind::None, nullptr};
        // The export reference, when set, is what the description shows.
        item.fields[1].exportType = {BindingTypeKind::String, BindingTypeKind::None, nullptr};

        craft.name = "Craft";
        craft.nameSpace = "Loot";
        craft.description = "crafts";
        craft.help = "help text";
        craft.threadSafe = 1;
        craft.tags = {"Plugin"};
        craft.parameters.resize(2);
        craft.parameters[0].name = "item";
        craft.parameters[0].type = {BindingTypeKind::Struct, BindingTypeKind::None, &item};
        craft.parameters[1].name = "repeat";
        craft.parameters[1].optional = 1;
        craft.parameters[1].type = {BindingTypeKind::UInt32, BindingTypeKind::None, nullptr};
        // For a vector the descriptor belongs to the element, so this reads as a vector of Rarity.
        craft.result = {BindingTypeKind::Vector, BindingTypeKind::Enum, &rarity};

        // Left without a result, parameters or tags, so it also covers empty lists and a missing
        // result type.
        silent.name = "Silent";
        silent.async = 1;

        crafted.name = "OnCrafted";
        crafted.payload = &item;
        crafted.tags = {"t"};

        // The maps hold pointers to the fixture's descriptors, so a test can change a descriptor
        // after SetUp and the next export will see the change.
        functions = {{"Craft", &craft}, {"Silent", &silent}};
        types = {{"Rarity", &rarity}, {"Item", &item}};
        events = {{"OnCrafted", &crafted}};
    }

    BindingTypeDescriptor rarity;
    BindingTypeDescriptor item;
    BindingFunctionDescriptor craft;
    BindingFunctionDescriptor silent;
    BindingEventDescriptor crafted;
    BindingFunctionMap functions;
    BindingTypeMap types;
    BindingEventMap events;
};

// Checks the counts against the real list lengths, then exports again into the same arrays and
// state.
TEST_F(ApiExportTest, ArraysAreLinkedAndCounted) {
    ApiExportState state;
    HostApiArrays arrays{};
    ExportApiDescription(arrays, functions, types, events, state);
    EXPECT_EQ(Get(arrays.functionCount), 2u);
    EXPECT_EQ(Walk(Get(arrays.functions)), 2u);
    EXPECT_EQ(Get(arrays.typeCount), 2u);
    EXPECT_EQ(Walk(Get(arrays.types)), 2u);
    EXPECT_EQ(Get(arrays.eventCount), 1u);
    EXPECT_EQ(Walk(Get(arrays.events)), 1u);

    std::set<std::string> names;
    for (const HostFunctionEntry* f = arrays.functions; f != nullptr; f = Get(f->next)) {
        names.insert(Get(f->name));
    }
    // Compared as a set because this test does not fix the order of the function list.
    EXPECT_EQ(names, (std::set<std::string>{"Craft", "Silent"}));

    // A second export replaces the first.
    functions.erase("Silent");
    // With Silent erased, both the count and the list must drop to 1. An export that appended to
    // the earlier result would give 3.
    ExportApiDescription(arrays, functions, types, events, state);
    EXPECT_EQ(Get(arrays.functionCount), 1u);
    EXPECT_EQ(Walk(Get(arrays.functions)), 1u);
}

TEST_F(ApiExportTest, FunctionEntriesDescribeParametersAndResult) {
    ApiExportState state;
    HostApiArrays arrays{};
    // Leaves Craft as the sole function, so the head of the list is known to be its entry.
    functions.erase("Silent");
    ExportApiDescription(arrays, functions, types, events, state);
    const HostFunctionEntry& entry = *Get(arrays.functions);
    EXPECT_EQ(Get(entry.reserved), 0u);
    EXPECT_EQ(Get(entry.context), nullptr);
    EXPECT_STREQ(Get(entry.name), "Craft");
    EXPECT_STREQ(Get(entry.nameSpace), "Loot");
    EXPECT_STREQ(Get(entry.description), "crafts");
    EXPECT_STREQ(Get(entry.help), "help text");
    EXPECT_EQ(entry.threadSafe, 1);
    // Craft is not marked async, so this name is empty even though it has a result. Absent names
    // are exported as empty strings, not null pointers.
    EXPECT_STREQ(Get(entry.asyncTypeName), "");
    // The result is a vector of an enum: 15 is the code for Vector and 16 the code for its Enum
    // element. The type name then refers to the element type, Rarity.
    EXPECT_EQ(Get(entry.resultKind), 15u);
    EXPECT_EQ(Get(entry.resultElementKind), 16u);
    EXPECT_STREQ(Get(entry.resultTypeName), "Rarity");
    ASSERT_EQ(Get(entry.tagCount), 1u);
    EXPECT_STREQ(Get(entry.tags)[0], "Plugin");

    ASSERT_EQ(Get(entry.parameterCount), 2u);
    const HostParameterEntry* first = Get(entry.parameters);
    EXPECT_EQ(Walk(first), 2u);
    EXPECT_STREQ(Get(first->name), "item");
    EXPECT_EQ(Get(first->kind), 17u);
    EXPECT_STREQ(Get(first->typeName), "Item");
    EXPECT_EQ(first->optional, 0);
    const HostParameterEntry* second = Get(first->next);
    EXPECT_STREQ(Get(second->name), "repeat");
    // A plain UInt32 has code 7 and no descriptor, which gives an empty type name. The struct
    // parameter before it has code 17 and is named Item.
    EXPECT_EQ(Get(second->kind), 7u);
    EXPECT_STREQ(Get(second->typeName), "");
    EXPECT_EQ(second->optional, 1);
}

TEST_F(ApiExportTest, AsyncFunctionNamesItsResultTypeWhenItHasOne) {
    // Gives the async function a result before the export. The name of that struct must then
    // appear as the async type name.
    silent.result = {BindingTypeKind::Struct, BindingTypeKind::None, &item};
    ApiExportState state;
    HostApiArrays arrays{};
    functions.erase("Craft");
    ExportApiDescription(arrays, functions, types, events, state);
    const HostFunctionEntry& entry = *Get(arrays.functions);
    EXPECT_STREQ(Get(entry.asyncTypeName), "Item");
    // Empty lists are exported as a null pointer with a count of 0, which a reader can walk
    // without a special case.
    EXPECT_EQ(Get(entry.parameters), nullptr);
    EXPECT_EQ(Get(entry.parameterCount), 0u);
    EXPECT_EQ(Get(entry.tags), nullptr);
}

// A type entry has one count shared by two lists. For a struct it counts fields and enumValues is
// null; for an enum it counts values and fields is null.
TEST_F(ApiExportTest, TypeEntriesListFieldsElseEnumValues) {
    ApiExportState state;
    HostApiArrays arrays{};
    ExportApiDescription(arrays, functions, types, events, state);
    const HostTypeEntry* structure = nullptr;
    const HostTypeEntry* enumeration = nullptr;
    // Any name other than "Item" lands in the enumeration pointer, which works because the fixture
    // has just two types. The search does not depend on their order in the list.
    for (const HostTypeEntry* t = arrays.types; t != nullptr; t = Get(t->next)) {
        (std::string(Get(t->name)) == "Item" ? structure : enumeration) = t;
    }
    ASSERT_NE(structure, nullptr);
    ASSERT_NE(enumeration, nullptr);

    EXPECT_STREQ(Get(structure->nameSpace), "Loot");
    EXPECT_EQ(Get(structure->nativeSize), 24u);
    EXPECT_STREQ(Get(structure->description), "an item");
    ASSERT_EQ(Get(structure->tagCount), 2u);
    EXPECT_STREQ(Get(structure->tags)[1], "b");
    EXPECT_EQ(Get(structure->enumValues), nullptr);
    ASSERT_EQ(Get(structure->count), 2u);
    const HostFieldEntry* field = Get(structure->fields);
    EXPECT_EQ(Walk(field), 2u);
    EXPECT_STREQ(Get(field->name), "rarity");
    EXPECT_EQ(Get(field->kind), 16u);
    EXPECT_STREQ(Get(field->typeName), "Rarity");
    field = Get(field->next);
    EXPECT_STREQ(Get(field->name), "count");
    EXPECT_STREQ(Get(field->description), "how many");
    EXPECT_EQ(Get(field->nativeOffset), 8u);
    // This is the code for String, taken from exportType, although the field itself is declared
    // Int64. The offset above still describes the native field.
    EXPECT_EQ(Get(field->kind), 12u);
    EXPECT_STREQ(Get(field->typeName), "");

    EXPECT_EQ(Get(enumeration->fields), nullptr);
    ASSERT_EQ(Get(enumeration->count), 2u);
    const HostEnumValueEntry* value = Get(enumeration->enumValues);
    EXPECT_EQ(Walk(value), 2u);
    // Values in name order.
    EXPECT_STREQ(Get(value->name), "Common");
    EXPECT_EQ(Get(value->value), 1u);
    value = Get(value->next);
    EXPECT_STREQ(Get(value->name), "Epic");
    EXPECT_STREQ(Get(value->description), "rare");
    EXPECT_EQ(Get(value->value), 4u);
}

// The event carries the name of its payload type as text, so a reader finds the type entry by
// name.
TEST_F(ApiExportTest, EventEntriesNameTheirPayload) {
    ApiExportState state;
    HostApiArrays arrays{};
    ExportApiDescription(arrays, functions, types, events, state);
    const HostEventEntry& event = *Get(arrays.events);
    EXPECT_STREQ(Get(event.name), "OnCrafted");
    EXPECT_STREQ(Get(event.payloadTypeName), "Item");
    ASSERT_EQ(Get(event.tagCount), 1u);
    EXPECT_STREQ(Get(event.tags)[0], "t");
}

// Pins both ends of the range. Map, at 19, is the last kind exported under its own number; 20
// falls back to 0, the same code as None.
TEST(ApiExportKindTest, KindsOutsideTheKnownRangeExportAsZero) {
    EXPECT_EQ(ExportedTypeKind(BindingTypeKind::None), 0u);
    EXPECT_EQ(ExportedTypeKind(BindingTypeKind::Bool), 1u);
    EXPECT_EQ(ExportedTypeKind(BindingTypeKind::Map), 19u);
    EXPECT_EQ(ExportedTypeKind(static_cast<BindingTypeKind>(20)), 0u);
}

}  // namespace
}  // namespace Ostrel
