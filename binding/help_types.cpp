/*
 * Registers the help format enum and the structures that carry help for functions, types and
 * events, so that the registry knows their names, fields and layout. A small helper creates the
 * builder for each type and adds what they share, and the calls chained after it add enum values
 * or fields. The types are registered from the leaves up: the identifier first, then what contains
 * it, and last the structure that holds the lists of functions, types and events.
 */
#include "binding/help_types.h"

#include <cstddef>

#include "binding/binding_registry.h"
#include "binding/composite_converters.h"

namespace Ostrel {
namespace {

// Registers T under the given name and hands back its builder by value, so that the caller can go
// on chaining calls on the result.
template <typename T>
TypeBuilder RegisterHelpType(BindingRegistry& registry, const char* name, const char* description) {
    TypeBuilder builder = registry.RegisterType<T>(name);
    // Both tags are added here, so each type registered through this helper carries them without
    // naming them again.
    builder.Description(description).AddTag("$builtin").AddTag("help");
    return builder;
}

}  // namespace

void RegisterBindingHelpTypes(BindingRegistry& registry) {
    // The numbers 1 and 2 are literals, not taken from the enum, so a change to an enumerator's
    // value has to be repeated here.
    RegisterHelpType<BindingHelpFormat>(registry, "BindingHelpFormat",
                                        "Help format for binding functions and types.")
        .AddEnumValue("Full", 1, "Native help format")
        .AddEnumValue("Epytext", 2, "Python epytext format");

    using Identifier = BindingFullTypeIdentifier;
    using Strings = std::vector<std::string>;
    // Field receives only a type, a name and an offset. The compiler checks that the member
    // exists, but not that the template argument or the text matches it, so a changed member type
    // must be changed here as well.
    RegisterHelpType<Identifier>(registry, "BindingFullTypeIdentifier",
                                 "Describes the type of a value.")
        .Field<std::string>("name", offsetof(Identifier, name))
        .Field<std::string>("elementType", offsetof(Identifier, elementType));

    using Argument = BindingFullArgumentHelp;
    RegisterHelpType<Argument>(registry, "BindingFullArgumentHelp",
                               "Describes a function parameter.")
        .Field<std::string>("name", offsetof(Argument, name))
        .Field<std::string>("description", offsetof(Argument, description))
        .Field<Identifier>("type", offsetof(Argument, type))
        .Field<bool>("optional", offsetof(Argument, optional));

    using Function = BindingFullFunctionHelp;
    // Here async is registered as text, while threadSafe next to it is a bool.
    RegisterHelpType<Function>(registry, "BindingFullFunctionHelp", "Describes a function.")
        .Field<std::string>("name", offsetof(Function, name))
        .Field<std::string>("nameSpace", offsetof(Function, nameSpace))
        .Field<std::vector<Argument>>("arguments", offsetof(Function, arguments))
        .Field<Identifier>("returns", offsetof(Function, returns))
        .Field<std::string>("description", offsetof(Function, description))
        .Field<std::string>("help", offsetof(Function, help))
        .Field<bool>("threadSafe", offsetof(Function, threadSafe))
        .Field<std::string>("async", offsetof(Function, async))
        .Field<Strings>("tags", offsetof(Function, tags));

    using EnumValue = BindingFullEnumValueHelp;
    RegisterHelpType<EnumValue>(registry, "BindingFullEnumValueHelp", "Describes an enumerator.")
        .Field<std::string>("name", offsetof(EnumValue, name))
        .Field<std::string>("description", offsetof(EnumValue, description))
        .Field<int32_t>("value", offsetof(EnumValue, value));

    using Field = BindingFullFieldHelp;
    // The member named offset is data of the help record; the offsetof beside it is that member's
    // own place within the record.
    RegisterHelpType<Field>(registry, "BindingFullFieldHelp", "Describes a member of a struct.")
        .Field<std::string>("name", offsetof(Field, name))
        .Field<std::string>("description", offsetof(Field, description))
        .Field<uint32_t>("offset", offsetof(Field, offset))
        .Field<Identifier>("type", offsetof(Field, type))
        .Field<bool>("optional", offsetof(Field, optional));

    using Type = BindingFullTypeHelp;
    // One record serves structs and enums alike, with a list for fields and another for
    // enumerators.
    RegisterHelpType<Type>(registry, "BindingFullTypeHelp", "Describes a struct or enum type.")
        .Field<std::string>("name", offsetof(Type, name))
        .Field<std::string>("nameSpace", offsetof(Type, nameSpace))
        .Field<uint32_t>("size", offsetof(Type, size))
        .Field<std::string>("description", offsetof(Type, description))
        .Field<Strings>("tags", offsetof(Type, tags))
        .Field<std::vector<Field>>("fields", offsetof(Type, fields))
        .Field<std::vector<EnumValue>>("values", offsetof(Type, values));

    using Event = BindingFullEventHelp;
    RegisterHelpType<Event>(registry, "BindingFullEventHelp", "Describes an event.")
        .Field<std::string>("name", offsetof(Event, name))
        .Field<std::string>("nameSpace", offsetof(Event, nameSpace))
        .Field<Identifier>("type", offsetof(Event, type))
        .Field<std::string>("description", offsetof(Event, description))
        .Field<Strings>("tags", offsetof(Event, tags));

    using Api = BindingFullApiHelp;
    RegisterHelpType<Api>(registry, "BindingFullApiHelp", "Describes the exposed native API.")
        .Field<std::vector<Function>>("functions", offsetof(Api, functions))
        .Field<std::vector<Type>>("types", offsetof(Api, types))
        .Field<std::vector<Event>>("events", offsetof(Api, events));
}

}  // namespace Ostrel
