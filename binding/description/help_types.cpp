/*
 * Registers the help format and the help records as ordinary types, which is what lets a filled
 * record be converted to a value like any other structure. The order runs from the inside out: a
 * record comes after the records its fields hold, with the one for the whole API last. Keep to
 * that order when adding a record.
 */
#include "binding/description/help_types.h"

#include "binding/converters/composite_converters.h"
#include "binding/types/binding_registry.h"

namespace Ostrel {
namespace {

// Puts the same two tags on each type registered here; "help" sets these apart from the other
// built-ins, which carry only "$builtin" and perhaps "async".
template <typename T>
TypeBuilder RegisterHelpType(BindingRegistry& registry, const char* name, const char* description) {
    TypeBuilder builder = registry.RegisterType<T>(name);
    builder.Description(description).AddTag("$builtin").AddTag("help");
    return builder;
}

}  // namespace

void RegisterBindingHelpTypes(BindingRegistry& registry) {
    // The numbers repeat the BindingHelpFormat enumerators and must change with them. They start
    // at 1, so a format left at 0 selects neither.
    RegisterHelpType<BindingHelpFormat>(registry, "BindingHelpFormat",
                                        "Help format for binding functions and types.")
        .AddEnumValue("Full", 1, "Native help format")
        .AddEnumValue("Epytext", 2, "Python epytext format");

    using Identifier = BindingFullTypeIdentifier;
    RegisterHelpType<Identifier>(registry, "BindingFullTypeIdentifier",
                                 "Describes the type of a value.")
        .Field("name", &Identifier::name)
        .Field("elementType", &Identifier::elementType);

    using Argument = BindingFullArgumentHelp;
    // Holds an identifier, so it follows that type and precedes the function record, which holds a
    // list of these.
    RegisterHelpType<Argument>(registry, "BindingFullArgumentHelp",
                               "Describes a function parameter.")
        .Field("name", &Argument::name)
        .Field("description", &Argument::description)
        .Field("type", &Argument::type)
        .Field("optional", &Argument::optional);

    using Function = BindingFullFunctionHelp;
    // Each string is the name the field is registered under, and the member pointer says where its
    // data lies. The two are paired by hand, so renaming a C++ member does not rename the
    // registered field.
    RegisterHelpType<Function>(registry, "BindingFullFunctionHelp", "Describes a function.")
        .Field("name", &Function::name)
        .Field("nameSpace", &Function::nameSpace)
        .Field("arguments", &Function::arguments)
        .Field("returns", &Function::returns)
        .Field("description", &Function::description)
        .Field("help", &Function::help)
        .Field("threadSafe", &Function::threadSafe)
        .Field("async", &Function::async)
        .Field("tags", &Function::tags);

    using EnumValue = BindingFullEnumValueHelp;
    RegisterHelpType<EnumValue>(registry, "BindingFullEnumValueHelp", "Describes an enumerator.")
        .Field("name", &EnumValue::name)
        .Field("description", &EnumValue::description)
        .Field("value", &EnumValue::value);

    using Field = BindingFullFieldHelp;
    RegisterHelpType<Field>(registry, "BindingFullFieldHelp", "Describes a member of a struct.")
        .Field("name", &Field::name)
        .Field("description", &Field::description)
        .Field("offset", &Field::offset)
        .Field("type", &Field::type)
        .Field("optional", &Field::optional);

    using Type = BindingFullTypeHelp;
    // One record serves both structures and enums, so both lists are registered although TypeHelp
    // fills only one of them for a given type.
    RegisterHelpType<Type>(registry, "BindingFullTypeHelp", "Describes a struct or enum type.")
        .Field("name", &Type::name)
        .Field("nameSpace", &Type::nameSpace)
        .Field("size", &Type::size)
        .Field("description", &Type::description)
        .Field("tags", &Type::tags)
        .Field("fields", &Type::fields)
        .Field("values", &Type::values);

    using Event = BindingFullEventHelp;
    // The type field describes the event's payload, as worked out by EventPayloadType.
    RegisterHelpType<Event>(registry, "BindingFullEventHelp", "Describes an event.")
        .Field("name", &Event::name)
        .Field("nameSpace", &Event::nameSpace)
        .Field("type", &Event::type)
        .Field("description", &Event::description)
        .Field("tags", &Event::tags);

    using Api = BindingFullApiHelp;
    // These three names match the keys DescribeBindingApi writes. That function fills the keys
    // directly without building this record, so a change to either side has to be repeated in the
    // other.
    RegisterHelpType<Api>(registry, "BindingFullApiHelp", "Describes the exposed native API.")
        .Field("functions", &Api::functions)
        .Field("types", &Api::types)
        .Field("events", &Api::events);
}

}  // namespace Ostrel
