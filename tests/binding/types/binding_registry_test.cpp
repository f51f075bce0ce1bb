/*
 * Exercises the registry that describes types, functions and events to the binding layer.
 * Registration hands back a builder or a descriptor, and the tests then look the same entry up by
 * name, or by native type id, and compare pointers, since callers hold on to descriptors and their
 * identity has to last. They also pin down who wins when a name is registered twice, when a
 * function and its invoker are deleted, and how Initialize and Clear bound the registry's
 * contents. Smaller tests cover type names, the id hash and type references.
 */
#include "binding/types/binding_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "binding/types/binding_invoker.h"

namespace Ostrel {
namespace {

// Foo and Bar have the same layout, so a size cannot tell them apart; only their static type
// records can.
struct Foo {
    int a;
};
struct Bar {
    int b;
};
// The numbers run against the names, so an order by name (A, B) and one by number (B, A) give
// different results.
enum class Letter : uint32_t { A = 2, B = 1 };

// Counts its deletions so a test can see an invoker die exactly once.
class CountingInvoker final : public BindingInvoker {
public:
    // The counter is held by reference and written in the destructor, so it must still exist when
    // the invoker is deleted.
    CountingInvoker(BindingFunctionDescriptor* descriptor, BindingRegistry* registry, int& deaths)
        : BindingInvoker(descriptor, registry), deaths_(deaths) {}
    ~CountingInvoker() override { ++deaths_; }
    // These overrides only make the class concrete. No arguments are allocated here, so
    // DeleteArguments has nothing to free.
    void* ParseArguments(BindingResult&, const std::vector<BindingProperty>&, uint32_t) override {
        return nullptr;
    }
    void Invoke(BindingResult&, void*, uint32_t) override {}
    void DeleteArguments(void*) override {}
    void* Target() override { return nullptr; }

private:
    int& deaths_;
};

TEST(BindingTypeNameTest, NamesEveryKindAndNothingElse) {
    // The position in the array is the kind's number: 6 is int32 and 19 is map. A kind inserted in
    // the middle would shift the names after it.
    const char* const expected[] = {"",       "bool",   "int8",   "uint8",    "int16",
                                    "uint16", "int32",  "uint32", "int64",    "uint64",
                                    "float",  "double", "string", "object",   "blob",
                                    "vector", "enum",   "struct", "callback", "map"};
    for (uint32_t kind = 0; kind < 20; ++kind) {
        EXPECT_STREQ(BindingTypeName(kind), expected[kind]) << kind;
    }
    // 20 is the first number past the table and 0xFFFFFFFF the largest possible. Both must give an
    // empty string rather than null, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(BindingTypeName(20u), "");
    EXPECT_STREQ(BindingTypeName(0xFFFFFFFFu), "");
}

TEST(BindingTypeIdHashTest, HashesTheFourIdBytesLowestFirst) {
    // The lowest byte of 0x04030201 is 0x01, so the bytes are hashed as 01 02 03 04 whatever the
    // byte order of the host. Neither id has a zero byte, where a C string would end.
    EXPECT_EQ(BindingTypeIdHash{}(0x04030201u), HashName("\x01\x02\x03\x04"));
    EXPECT_EQ(BindingTypeIdHash{}(0x7F414243u), HashName("\x43\x42\x41\x7F"));
}

TEST(BindingRegistryTest, FindsTypesByNameAndById) {
    BindingRegistry registry;
    TypeBuilder builder = registry.RegisterType<Foo>("Foo");
    // Asserted rather than expected, because the descriptor is dereferenced below.
    ASSERT_NE(builder.Type(), nullptr);
    EXPECT_FALSE(builder.Existed());

    BindingTypeDescriptor* foo = builder.Type();
    EXPECT_EQ(foo->name, "Foo");
    EXPECT_EQ(foo->nativeSize, sizeof(Foo));
    EXPECT_EQ(foo->isEnum, 0);
    EXPECT_EQ(foo->typeId, StaticType<Foo>::Get()->id);
    EXPECT_EQ(foo->staticType, StaticType<Foo>::Get());
    EXPECT_EQ(foo->owner, &registry);

    // The name, the member lookup by id and the static lookup with an explicit registry must lead
    // to the same descriptor, not to equal copies.
    EXPECT_EQ(registry.FindType("Foo"), foo);
    EXPECT_EQ(registry.LookupTypeById(StaticType<Foo>::Get()), foo);
    EXPECT_EQ(BindingRegistry::FindTypeById(StaticType<Foo>::Get(), &registry), foo);
    // The full-form record of a type carries the same id.
    EXPECT_EQ(registry.LookupTypeById(StaticType<Foo>::GetFullForm()), foo);

    EXPECT_EQ(registry.FindType("Bar"), nullptr);
    EXPECT_EQ(registry.LookupTypeById(StaticType<Bar>::Get()), nullptr);
    // The static form takes its registry as an argument, and a null one finds nothing instead of
    // being dereferenced.
    EXPECT_EQ(BindingRegistry::FindTypeById(StaticType<Foo>::Get(), nullptr), nullptr);
    EXPECT_EQ(registry.LookupTypeById(nullptr), nullptr);

    BindingTypeMap types = registry.GetTypes();
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.at("Foo"), foo);
}

// Conversions find a native type's descriptor by id; a later name for the same native type must
// not take that over, or every conversion would lose the first registration's fields.
TEST(BindingRegistryTest, NativeTypeUnderASecondNameKeepsTheFirstById) {
    BindingRegistry registry;
    BindingTypeDescriptor* foo = registry.RegisterType<Foo>("Foo")
                                     .AddField("a", "", 0, StaticType<int>::Get(),
                                               {BindingTypeKind::Int32}, nullptr, 0, nullptr, 0)
                                     .Type();
    TypeBuilder alias = registry.RegisterType<Foo>("FooAlias");
    // Existed() answers for the name, not for the native type: FooAlias is new, so it gets a
    // descriptor of its own, reachable by name, while the id still leads to foo.
    EXPECT_FALSE(alias.Existed());
    ASSERT_NE(alias.Type(), nullptr);
    EXPECT_NE(alias.Type(), foo);
    EXPECT_EQ(registry.FindType("FooAlias"), alias.Type());
    EXPECT_EQ(registry.LookupTypeById(StaticType<Foo>::Get()), foo);
    EXPECT_EQ(BindingRegistry::FindTypeById(StaticType<Foo>::Get(), &registry), foo);
}

TEST(BindingRegistryTest, TypeWithoutNativeTypeIsFoundByNameOnly) {
    BindingRegistry registry;
    // The void record stands for the absence of a native type, so the descriptor is entered under
    // its name and the id lookup has nothing to find.
    BindingTypeDescriptor* loose =
        registry.RegisterType(0, "Loose", StaticType<void>::Get(), false).Type();
    EXPECT_EQ(registry.FindType("Loose"), loose);
    EXPECT_EQ(registry.LookupTypeById(StaticType<void>::Get()), nullptr);
}

TEST(BindingRegistryTest, SecondRegistrationOfANameKeepsTheFirstDescription) {
    BindingRegistry registry;
    registry.RegisterType<Foo>("Foo")
        .AddField("a", "first", 0, StaticType<int>::Get(), {BindingTypeKind::Int32}, nullptr, 0,
                  nullptr, 0)
        .Description("the first")
        .AddTag("one");

    // The name decides: registering Bar as "Foo" returns Foo's descriptor, marked as existing.
    TypeBuilder again = registry.RegisterType<Bar>("Foo");
    EXPECT_TRUE(again.Existed());
    // On an existing type the builder's calls must change nothing. Each one here would leave a
    // visible trace: a second field, an enum value, another description, a namespace or more tags.
    again
        .AddField("b", "second", 4, StaticType<int>::Get(), {BindingTypeKind::Int32}, nullptr, 0,
                  nullptr, 0)
        .AddEnumValue("X", 1)
        .Description("the second")
        .NameSpace("ns")
        .AddTag("two")
        .AddTags({"three"});

    BindingTypeDescriptor* foo = registry.FindType("Foo");
    EXPECT_EQ(again.Type(), foo);
    EXPECT_EQ(registry.GetTypes().size(), 1u);
    // The size is asserted first so that indexing the first element is valid.
    ASSERT_EQ(foo->fields.size(), 1u);
    EXPECT_EQ(foo->fields[0].name, "a");
    EXPECT_TRUE(foo->values.empty());
    EXPECT_EQ(foo->description, "the first");
    EXPECT_EQ(foo->nameSpace, "");
    EXPECT_EQ(foo->tags, std::vector<std::string>{"one"});
    // The second native type was never entered by id.
    EXPECT_EQ(registry.LookupTypeById(StaticType<Bar>::Get()), nullptr);
}

// Creating a type under a taken name must not free the descriptor that the id map, builders
// and fields still point at.
TEST(BindingRegistryTest, CreatingATakenNameKeepsTheFirstDescriptor) {
    // The using-declaration republishes CreateType as a public member, so the test can call it
    // directly and without a builder.
    struct Creating : BindingRegistry {
        using BindingRegistry::CreateType;
    } registry;
    BindingTypeDescriptor* first = registry.CreateType(4, "Foo", StaticType<Foo>::Get(), false);
    // Size, native type and enum flag all differ from the first call, so a descriptor that was
    // overwritten, even in part, would show up as 8 instead of 4 or as an enum.
    BindingTypeDescriptor* second = registry.CreateType(8, "Foo", StaticType<Bar>::Get(), true);
    EXPECT_EQ(second, first);
    EXPECT_EQ(registry.FindType("Foo"), first);
    BindingTypeDescriptor* byId = registry.LookupTypeById(StaticType<Foo>::Get());
    ASSERT_EQ(byId, first);
    EXPECT_EQ(byId->nativeSize, 4u);
    EXPECT_EQ(byId->isEnum, 0);
    // The refused native type must not enter the id map either, or Bar would resolve to a
    // descriptor made for Foo.
    EXPECT_EQ(registry.LookupTypeById(StaticType<Bar>::Get()), nullptr);
}

TEST(BindingRegistryTest, EnumValuesAreKeptInNameOrder) {
    BindingRegistry registry;
    TypeBuilder builder = registry.RegisterType<Letter>("Letter");
    EXPECT_EQ(builder.Type()->isEnum, 1);
    // Added as B, A, Z, an order that is neither by name nor by number. Z shares the number 1 with
    // B, which sets up the tie checked below.
    builder.AddEnumValue("B", 1, "bee").AddEnumValue("A", 2).AddEnumValue("Z", 1);

    const BindingTypeDescriptor* letter = builder.Type();
    std::vector<std::string> names;
    for (const auto& [name, value] : letter->values) {
        names.push_back(name);
        // A value repeats its key as its own name and points back to the enum's descriptor, so it
        // can be used without the map it came from.
        EXPECT_EQ(value.name, name);
        EXPECT_EQ(value.owner, letter);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Z"}));
    EXPECT_EQ(letter->values.at("B").description, "bee");
    // HasValue asks by number, not by name: 1 and 2 are in use and 3 is not.
    EXPECT_TRUE(letter->HasValue(1));
    EXPECT_TRUE(letter->HasValue(2));
    EXPECT_FALSE(letter->HasValue(3));

    const StaticTypeRecord* type = StaticType<Letter>::Get();
    // The first value in name order wins: B before Z.
    EXPECT_STREQ(BindingRegistry::EnumValueName(type, 1, &registry), "B");
    EXPECT_STREQ(BindingRegistry::EnumValueName(type, 2, &registry), "A");
    // A missing result is null, not an empty string. It comes back for an unused number, for a
    // type that was not registered and for a null registry, so callers have to check before
    // printing.
    EXPECT_EQ(BindingRegistry::EnumValueName(type, 3, &registry), nullptr);
    EXPECT_EQ(BindingRegistry::EnumValueName(StaticType<Bar>::Get(), 1, &registry), nullptr);
    EXPECT_EQ(BindingRegistry::EnumValueName(type, 1, nullptr), nullptr);
}

TEST(BindingTypeReferenceTest, FromStaticTypeNamesEnumsAndStructures) {
    BindingRegistry registry;
    BindingTypeDescriptor* foo = registry.RegisterType<Foo>("Foo").Type();
    BindingTypeDescriptor* letter = registry.RegisterType<Letter>("Letter").Type();

    // The static record alone is not enough: the descriptor comes from the registry passed in, and
    // the kind tells the enum from the structure.
    BindingTypeReference structure =
        BindingTypeReference::FromStaticType(StaticType<Foo>::Get(), &registry);
    EXPECT_EQ(structure.kind, BindingTypeKind::Struct);
    EXPECT_EQ(structure.elementKind, BindingTypeKind::None);
    EXPECT_EQ(structure.descriptor, foo);

    BindingTypeReference enumeration =
        BindingTypeReference::FromStaticType(StaticType<Letter>::Get(), &registry);
    EXPECT_EQ(enumeration.kind, BindingTypeKind::Enum);
    EXPECT_EQ(enumeration.descriptor, letter);

    // Bar has a static record but no registration, so the reference stays at None with a null
    // descriptor. A type must therefore be registered before references to it are made.
    BindingTypeReference missing =
        BindingTypeReference::FromStaticType(StaticType<Bar>::Get(), &registry);
    EXPECT_EQ(missing.kind, BindingTypeKind::None);
    EXPECT_EQ(missing.descriptor, nullptr);
}

TEST(BindingTypeReferenceTest, DisplayNames) {
    BindingRegistry registry;
    BindingTypeDescriptor* foo = registry.RegisterType<Foo>("Foo").Type();
    BindingTypeDescriptor* letter = registry.RegisterType<Letter>("Letter").Type();
    using K = BindingTypeKind;
    struct Case {
        BindingTypeReference reference;
        const char* name;
        const char* elementType;
    };
    // A container keeps its own word as the name and puts its element in elementType; other kinds
    // leave elementType empty. The descriptor's name replaces the generic word where there is one:
    // a vector of Struct gives "struct" without a descriptor, a map of Struct with foo gives
    // "Foo".
    const Case cases[] = {
        {{K::Vector, K::Int32, nullptr}, "vector", "int32"},
        {{K::Map, K::Struct, foo}, "map", "Foo"},
        {{K::Vector, K::Enum, letter}, "vector", "Letter"},
        {{K::Vector, K::Struct, nullptr}, "vector", "struct"},
        {{K::Map, K::String, nullptr}, "map", "string"},
        {{K::Struct, K::None, nullptr}, "struct", ""},
        {{K::Struct, K::None, foo}, "Foo", ""},
        {{K::Enum, K::None, nullptr}, "enum", ""},
        {{K::Enum, K::None, letter}, "Letter", ""},
        {{K::Callback, K::None, nullptr}, "callback", ""},
        {{K::Object, K::None, nullptr}, "object", ""},
        {{K::None, K::None, nullptr}, "", ""},
    };
    for (const Case& c : cases) {
        BindingFullTypeIdentifier id = BindingTypeReference::DisplayName(c.reference);
        EXPECT_EQ(id.name, c.name) << c.name << "/" << c.elementType;
        EXPECT_EQ(id.elementType, c.elementType) << c.name << "/" << c.elementType;
    }
}

TEST(BindingRegistryTest, FunctionsAreCountedFoundAndUnregistered) {
    BindingRegistry registry;
    int deaths = 0;
    // The second argument is the parameter count: both parameters exist at once, unnamed and
    // pointing back to their function, ready to be described.
    BindingFunctionDescriptor* get = registry.RegisterFunction("Get", 2);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->name, "Get");
    EXPECT_EQ(get->owner, &registry);
    ASSERT_EQ(get->parameters.size(), 2u);
    EXPECT_EQ(get->parameters[1].owner, get);
    EXPECT_EQ(get->parameters[1].name, "");
    // The descriptor owns its invoker, so a rise in deaths shows that the invoker went when its
    // function was removed.
    get->invoker = std::make_unique<CountingInvoker>(get, &registry, deaths);
    // One registration raises the count by one, and a removal raises it again, so it tracks
    // changes and not the number of functions held.
    EXPECT_EQ(registry.ChangeCount(), 1u);
    EXPECT_EQ(registry.FindFunction("Get"), get);
    EXPECT_EQ(registry.FindFunction("Put"), nullptr);
    EXPECT_EQ(registry.GetFunctions().size(), 1u);

    // The caller owns an anonymous function. It may share a name with a registered one, because it
    // is not entered in the map: the lookup still gives get and the count stays at 1.
    std::unique_ptr<BindingFunctionDescriptor> anonymous =
        registry.RegisterAnonymousFunction("Get", 1);
    EXPECT_EQ(anonymous->owner, &registry);
    EXPECT_EQ(registry.FindFunction("Get"), get);
    EXPECT_EQ(registry.ChangeCount(), 1u);
    // A descriptor the registry does not hold is not its to delete.
    registry.UnregisterFunction(anonymous.get());
    EXPECT_EQ(registry.ChangeCount(), 1u);

    // The registry deletes the function here, so get must not be dereferenced afterwards; the
    // remaining checks ask by name.
    registry.UnregisterFunction(get);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(registry.FindFunction("Get"), nullptr);
    EXPECT_EQ(registry.ChangeCount(), 2u);
    EXPECT_TRUE(registry.GetFunctions().empty());
}

TEST(BindingRegistryTest, ReplacedFunctionStaysAliveUntilClear) {
    // Declared outside the block so that the counter outlives the registry and can be read after
    // its destructor has run.
    int deaths = 0;
    {
        BindingRegistry registry;
        // Needed for the later Clear, which leaves an uninitialised registry alone.
        registry.Initialize();
        BindingFunctionDescriptor* first = registry.RegisterFunction("Get", 0);
        first->invoker = std::make_unique<CountingInvoker>(first, &registry, deaths);
        // The new function takes over the name, but the replaced one is kept, since callers may
        // still hold its pointer. Both registrations count as changes.
        BindingFunctionDescriptor* second = registry.RegisterFunction("Get", 1);
        second->invoker = std::make_unique<CountingInvoker>(second, &registry, deaths);
        EXPECT_EQ(registry.FindFunction("Get"), second);
        EXPECT_EQ(registry.ChangeCount(), 2u);
        EXPECT_EQ(first->name, "Get");  // still readable
        EXPECT_EQ(deaths, 0);
        // Clear releases the current function and the replaced one, which brings deaths from 0 to
        // 2. The registry's destructor must then find neither, so the count is still 2 after the
        // block.
        registry.Clear();
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(BindingRegistryTest, EventsAreRegisteredOnce) {
    BindingRegistry registry;
    BindingTypeDescriptor* foo = registry.RegisterType<Foo>("Foo").Type();
    BindingTypeDescriptor* bar = registry.RegisterType<Bar>("Bar").Type();

    EventBuilder first = registry.FindOrRegisterEvent("OnFoo", foo);
    EXPECT_FALSE(first.Existed());
    // An empty tag is dropped, so only "tag" ends up in the list.
    first.Description("Fired on foo.").AddTag("").AddTag("tag");

    // The name already exists, so the different payload is ignored: the same event comes back and
    // keeps foo. Its builder is inert as well, and the description and tag below are not stored.
    EventBuilder second = registry.FindOrRegisterEvent("OnFoo", bar);
    EXPECT_TRUE(second.Existed());
    EXPECT_EQ(second.Event(), first.Event());
    second.Description("other").AddTag("other");

    BindingEventDescriptor* event = registry.FindEvent("OnFoo");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->name, "OnFoo");
    EXPECT_EQ(event->payload, foo);
    EXPECT_EQ(event->description, "Fired on foo.");
    EXPECT_EQ(event->tags, std::vector<std::string>{"tag"});
    EXPECT_EQ(registry.GetEvents().size(), 1u);

    registry.UnregisterEvent("OnBar");  // absent: nothing happens
    EXPECT_EQ(registry.GetEvents().size(), 1u);
    registry.UnregisterEvent("OnFoo");
    EXPECT_EQ(registry.FindEvent("OnFoo"), nullptr);
}

// Registration and lookup run inside the host process: a missing name must not take it down.
// Events are named as types are (nothing is registered or found); a function is always made,
// since its registration goes on to describe it, and its null name is "".
TEST(BindingRegistryTest, NullNamesAreSurvivable) {
    BindingRegistry registry;
    BindingTypeDescriptor* foo = registry.RegisterType<Foo>("Foo").Type();
    const char* none = nullptr;

    EXPECT_EQ(registry.RegisterEvent(none, foo), nullptr);
    // The builder is returned even though there is no event behind it, so its chained calls have
    // to tolerate a null one.
    EventBuilder builder = registry.FindOrRegisterEvent(none, foo);
    EXPECT_EQ(builder.Event(), nullptr);
    builder.Description("lost").AddTag("lost");
    EXPECT_EQ(registry.FindEvent(none), nullptr);
    registry.UnregisterEvent(none);
    EXPECT_TRUE(registry.GetEvents().empty());
    EXPECT_EQ(registry.FindType(none), nullptr);

    BindingFunctionDescriptor* unnamed = registry.RegisterFunction(none, 1);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->name, "");
    // Lookup treats a null name as registration does, as "", and so finds the function registered
    // without a name.
    EXPECT_EQ(registry.FindFunction(none), unnamed);
    std::unique_ptr<BindingFunctionDescriptor> anonymous =
        registry.RegisterAnonymousFunction(none, 0);
    EXPECT_EQ(anonymous->name, "");
}

TEST(BindingRegistryTest, ClearActsOnlyOnAnInitialisedRegistry) {
    {
        BindingRegistry untouched;
        EXPECT_FALSE(untouched.IsInitialized());
        // Types can be registered before Initialize, but Clear then does nothing and Foo stays.
        untouched.RegisterType<Foo>("Foo");
        untouched.Clear();
        EXPECT_NE(untouched.FindType("Foo"), nullptr);
    }

    BindingRegistry registry;
    registry.Initialize();
    EXPECT_TRUE(registry.IsInitialized());
    // The names are taken right after Initialize, so they are the built-ins alone. Foo must not be
    // among them, or its absence later on would prove nothing.
    const std::set<std::string> builtins = [&] {
        std::set<std::string> names;
        for (const auto& [name, type] : registry.GetTypes()) {
            names.insert(name);
        }
        return names;
    }();
    const size_t builtinEvents = registry.GetEvents().size();
    EXPECT_EQ(builtins.count("Foo"), 0u);

    // This counter is declared after the registry and goes out of scope before it, so the invoker
    // must be gone by then; the second Initialize sees to that.
    int deaths = 0;
    registry.RegisterType<Foo>("Foo");
    registry.RegisterEvent("OnFoo", registry.FindType("Foo"));
    BindingFunctionDescriptor* get = registry.RegisterFunction("Get", 0);
    get->invoker = std::make_unique<CountingInvoker>(get, &registry, deaths);

    // Initialising again drops the earlier contents first: the function dies with its invoker, and
    // Foo can be found neither by name nor by id.
    registry.Initialize();  // again: the same built-ins, nothing else
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(registry.FindType("Foo"), nullptr);
    EXPECT_EQ(registry.LookupTypeById(StaticType<Foo>::Get()), nullptr);
    EXPECT_EQ(registry.FindEvent("OnFoo"), nullptr);
    EXPECT_EQ(registry.FindFunction("Get"), nullptr);
    // Equal sizes show that the built-ins were entered again without duplicates and that nothing
    // of the test's own was left over.
    EXPECT_EQ(registry.GetTypes().size(), builtins.size());
    EXPECT_EQ(registry.GetEvents().size(), builtinEvents);

    // Clear removes the built-ins too and resets the initialised state, so the registry needs
    // another Initialize to get them back.
    registry.Clear();
    EXPECT_FALSE(registry.IsInitialized());
    EXPECT_TRUE(registry.GetTypes().empty());
    EXPECT_TRUE(registry.GetEvents().empty());
    EXPECT_TRUE(registry.GetFunctions().empty());
}

}  // namespace
}  // namespace Ostrel
