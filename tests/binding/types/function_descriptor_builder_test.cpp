/*
 * Checks the builder that names the parameters of a registered function and adds its tags. Each
 * case takes a descriptor from a registry of its own, wraps it in a builder with a start index and
 * an existed flag, and then reads the results from the descriptor, which the registry keeps. The
 * builder holds a running index that SetParameter advances, so the order of the chained calls
 * decides which parameter a name lands on.
 */
#include "binding/types/function_descriptor_builder.h"

#include <gtest/gtest.h>

#include "binding/types/binding_registry.h"
#include "common/hash.h"

namespace Ostrel {
namespace {

TEST(BindingFunctionBuilderTest, NamesParametersInOrder) {
    BindingRegistry registry;
    BindingFunctionDescriptor* function = registry.RegisterFunction("Craft", 2);
    // The types are set by index before the builder runs, and naming must leave them in place. The
    // last argument comes back as the parameter's optional flag, 1 for the second one.
    function->SetParameterType(0, {BindingTypeKind::String}, 0);
    function->SetParameterType(1, {BindingTypeKind::Vector, BindingTypeKind::String}, 1);

    const BindingTypeReference exported{BindingTypeKind::Int64};
    // Starting at 0, the three calls below write slots 0, 1 and 2 and leave Next at 3, though only
    // two parameters were registered.
    BindingFunctionBuilder builder(function, 0, false);
    builder.SetParameter("recipe", "The recipe")
        .SetParameter("loot", "The loot", &exported)
        .SetParameter("repeat", nullptr)  // beyond the signature: the list grows
        .AddTags({"loot", "craft"});

    EXPECT_EQ(builder.Next(), 3u);
    ASSERT_EQ(function->parameters.size(), 3u);
    const BindingParameter& recipe = function->parameters[0];
    EXPECT_EQ(recipe.name, "recipe");
    EXPECT_EQ(recipe.nameHash, HashName("recipe"));
    EXPECT_EQ(recipe.description, "The recipe");
    EXPECT_EQ(recipe.type.kind, BindingTypeKind::String);
    EXPECT_EQ(recipe.exportType.kind, BindingTypeKind::None);
    EXPECT_EQ(recipe.owner, function);
    EXPECT_EQ(function->parameters[1].optional, 1);
    EXPECT_EQ(function->parameters[1].type.elementKind, BindingTypeKind::String);
    EXPECT_EQ(function->parameters[1].exportType.kind, BindingTypeKind::Int64);
    EXPECT_EQ(function->parameters[2].name, "repeat");
    EXPECT_EQ(function->parameters[2].owner, function);
    EXPECT_EQ(function->tags, (std::vector<std::string>{"loot", "craft"}));

    EXPECT_STREQ(function->GetParameterName(1), "loot");
    // Index 3 is one past the end. A name out of range reads as an empty string but a type out of
    // range reads as null, so only the type needs a null check.
    EXPECT_STREQ(function->GetParameterName(3), "");
    EXPECT_EQ(function->GetParameterType(5), nullptr);
}

TEST(BindingFunctionBuilderTest, ExistedBuilderStillMovesOn) {
    BindingRegistry registry;
    BindingFunctionDescriptor* function = registry.RegisterFunction("Get", 2);
    BindingFunctionBuilder(function, 0, false).SetParameter("first", "").SetParameter("second", "");

    // With the existed flag set, calls move the index but write nothing: three calls take Next
    // from 0 to 3 while the list stays at two, and even the call past the end does not grow it.
    BindingFunctionBuilder again(function, 0, true);
    again.SetParameter("other", "changed").SetParameter("more", "").SetParameter("extra", "");
    again.AddTags({"late"});
    EXPECT_EQ(again.Next(), 3u);
    ASSERT_EQ(function->parameters.size(), 2u);
    EXPECT_EQ(function->parameters[0].name, "first");
    EXPECT_EQ(function->parameters[0].description, "");
    EXPECT_EQ(function->parameters[1].name, "second");
    EXPECT_TRUE(function->tags.empty());
}

TEST(BindingFunctionBuilderTest, NullParameterNameReadsAsEmpty) {
    BindingRegistry registry;
    BindingFunctionDescriptor* function = registry.RegisterFunction("Get", 2);
    BindingFunctionBuilder builder(function, 0, false);
    // A null name still uses up slot 0, so "second" lands in slot 1 and not in its place.
    builder.SetParameter(nullptr, nullptr).SetParameter("second", "");
    EXPECT_EQ(builder.Next(), 2u);
    ASSERT_EQ(function->parameters.size(), 2u);
    EXPECT_EQ(function->parameters[0].name, "");
    EXPECT_EQ(function->parameters[0].nameHash, HashName(""));
    EXPECT_EQ(function->parameters[1].name, "second");
}

TEST(BindingFunctionBuilderTest, MoveAndReleaseHandTheDescriptorOver) {
    BindingRegistry registry;
    BindingFunctionDescriptor* function = registry.RegisterFunction("Get", 1);
    // The index 1 and the flag true differ from a fresh builder's values, so the checks on the
    // target show that both travel with the move.
    BindingFunctionBuilder source(function, 1, true);
    BindingFunctionBuilder target = std::move(source);
    EXPECT_EQ(source.Descriptor(), nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(target.Descriptor(), function);
    EXPECT_EQ(target.Next(), 1u);
    EXPECT_TRUE(target.Existed());
    // Releasing only makes the builder forget its pointer; the function stays registered.
    target.Release();
    EXPECT_EQ(target.Descriptor(), nullptr);
    EXPECT_EQ(registry.FindFunction("Get"), function);
}

}  // namespace
}  // namespace Ostrel
