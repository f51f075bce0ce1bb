/*
 * Turns descriptors into help values. DescribeBindingApi takes three lists, or gathers them from a
 * registry, sorts each and passes its entries one at a time to the describe function of their
 * kind. That function chooses by format: Full fills a plain help record and converts it through
 * the registry tied to the entry, while Epytext builds one text and stores it under the entry's
 * name. The descriptors are only read, and what ends up in the output is built from copies.
 */
#include "binding/description/api_help.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "binding/converters/composite_converters.h"
#include "binding/description/epytext.h"
#include "binding/types/binding_registry.h"

namespace Ostrel {
namespace {

// Sorts a list of pointers of its own, so the caller's list keeps its order. Null pointers are
// dropped here, which is why the loops in DescribeBindingApi can dereference each entry unchecked.
template <typename Descriptor>
std::vector<const Descriptor*> SortedByName(const std::vector<const Descriptor*>& list) {
    std::vector<const Descriptor*> sorted;
    sorted.reserve(list.size());
    for (const Descriptor* descriptor : list) {
        if (descriptor != nullptr) {
            sorted.push_back(descriptor);
        }
    }
    // Upper case sorts before lower case, so "Zeta" comes before "alpha". Being stable, the sort
    // leaves entries of equal name in the order of the input list.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Descriptor* a, const Descriptor* b) { return a->name < b->name; });
    return sorted;
}

// The map holds pointers. Removing the pointer and adding const gives exactly the vector type that
// the list overload of DescribeBindingApi takes. Nulls pass through here and are filtered by
// SortedByName.
template <typename Map>
auto ValuesOf(const Map& map) {
    std::vector<const std::remove_pointer_t<typename Map::mapped_type>*> values;
    values.reserve(map.size());
    for (const auto& [name, descriptor] : map) {
        values.push_back(descriptor);
    }
    return values;
}

// Full: a new element holding the converted record, or left empty when it does not convert.
template <typename Help>
void AppendHelp(BindingProperty& member, const Help& help, BindingRegistry* registry) {
    // The element is added before the conversion is tried, so a failed entry still takes its place
    // and later entries keep their positions.
    BindingProperty& element = member.AppendElement();
    BindingResult converted = ConvertToValue(registry, help);
    if (converted.IsOk()) {
        element.MoveFrom(converted.value);
    }
}

// Runs once per entry, so it relies on MakeStructure keeping the members of a value that is
// already a structure. As the structure is made only here, a list without entries leaves its
// member empty.
void SetEpytext(BindingProperty& member, const std::string& name, const std::string& text) {
    member.MakeStructure();
    member[name].SetString(text);
}

// An event without a payload is named as a structure without a descriptor. The null test has to
// come first, because isEnum is read through the same pointer.
BindingFullTypeIdentifier EventPayloadType(const BindingEventDescriptor& event) {
    const bool isEnum = event.payload != nullptr && event.payload->isEnum != 0;
    return BindingTypeReference::DisplayName(
        {isEnum ? BindingTypeKind::Enum : BindingTypeKind::Struct, BindingTypeKind::None,
         event.payload});
}

}  // namespace

BindingFullFunctionHelp FunctionHelp(const BindingFunctionDescriptor& function) {
    BindingFullFunctionHelp help;
    help.name = function.name;
    help.nameSpace = function.nameSpace;
    help.description = function.description;
    help.help = function.help;
    help.threadSafe = function.threadSafe != 0;
    help.tags = function.tags;
    // Must be set before the async name below, which falls back to help.returns.name.
    help.returns = BindingTypeReference::DisplayName(function.result);
    if (function.async != 0) {
        // Without a registered result type the display name stands in.
        help.async = function.result.descriptor != nullptr ? function.result.descriptor->name
                                                           : help.returns.name;
    }
    // Parameters stay in declaration order, since callers pass arguments by it; only whole entries
    // are sorted by name.
    help.arguments.reserve(function.parameters.size());
    for (const BindingParameter& parameter : function.parameters) {
        help.arguments.push_back({parameter.name, parameter.description,
                                  BindingTypeReference::DisplayName(parameter.type),
                                  parameter.optional != 0});
    }
    return help;
}

// An enum fills values and leaves fields empty, a structure does the reverse, so a reader can tell
// them apart only by which list has content.
BindingFullTypeHelp TypeHelp(const BindingTypeDescriptor& type) {
    BindingFullTypeHelp help;
    help.name = type.name;
    help.nameSpace = type.nameSpace;
    help.size = type.nativeSize;
    help.description = type.description;
    help.tags = type.tags;
    if (type.isEnum != 0) {
        for (const auto& [name, value] : type.values) {
            help.values.push_back(
                {value.name, value.description, static_cast<int32_t>(value.value)});
        }
    } else {
        for (const BindingField& field : type.fields) {
            help.fields.push_back({field.name, field.description, field.offset,
                                   BindingTypeReference::DisplayName(field.type),
                                   field.optional != 0});
        }
    }
    return help;
}

// The braces fill BindingFullEventHelp by position. Several members are strings, so reordering
// them in the struct would still compile here and silently swap texts.
BindingFullEventHelp EventHelp(const BindingEventDescriptor& event) {
    return {event.name, event.nameSpace, EventPayloadType(event), event.description, event.tags};
}

// The format stays a raw number and is compared with the two known values, so any other number,
// such as 0, falls through both branches and leaves member untouched.
void DescribeFunction(BindingProperty& member, const BindingFunctionDescriptor& function,
                      uint32_t format) {
    if (format == static_cast<uint32_t>(BindingHelpFormat::Full)) {
        AppendHelp(member, FunctionHelp(function), function.owner);
    } else if (format == static_cast<uint32_t>(BindingHelpFormat::Epytext)) {
        std::string text;
        AppendFunctionEpytext(text, function);
        SetEpytext(member, function.name, text);
    }
}

void DescribeType(BindingProperty& member, const BindingTypeDescriptor& type, uint32_t format) {
    if (format == static_cast<uint32_t>(BindingHelpFormat::Full)) {
        // The help types are looked up in the registry that owns the described type, which need
        // not be one the caller of the list overload has at hand.
        AppendHelp(member, TypeHelp(type), type.owner);
    } else if (format == static_cast<uint32_t>(BindingHelpFormat::Epytext)) {
        std::string text;
        if (type.isEnum != 0) {
            AppendEnumEpytext(text, type);
        } else {
            AppendStructEpytext(text, type);
        }
        SetEpytext(member, type.name, text);
    }
}

void DescribeEvent(BindingProperty& member, const BindingEventDescriptor& event, uint32_t format) {
    if (format == static_cast<uint32_t>(BindingHelpFormat::Full)) {
        // An event knows its registry only through its payload type.
        AppendHelp(member, EventHelp(event),
                   event.payload != nullptr ? event.payload->owner : nullptr);
    } else if (format == static_cast<uint32_t>(BindingHelpFormat::Epytext)) {
        std::string text;
        AppendEventEpytext(text, event);
        SetEpytext(member, event.name, text);
    }
}

void DescribeBindingApi(BindingProperty& out,
                        const std::vector<const BindingFunctionDescriptor*>& functions,
                        const std::vector<const BindingTypeDescriptor*>& types,
                        const std::vector<const BindingEventDescriptor*>& events, uint32_t format) {
    out.MakeStructure();
    // Indexing creates the member even if the loop below adds nothing. Each member is filled
    // before the next one is created, so no reference into out is used after out has gained
    // another key.
    BindingProperty& functionMember = out["functions"];
    for (const BindingFunctionDescriptor* function : SortedByName(functions)) {
        DescribeFunction(functionMember, *function, format);
    }
    BindingProperty& typeMember = out["types"];
    for (const BindingTypeDescriptor* type : SortedByName(types)) {
        DescribeType(typeMember, *type, format);
    }
    BindingProperty& eventMember = out["events"];
    for (const BindingEventDescriptor* event : SortedByName(events)) {
        DescribeEvent(eventMember, *event, format);
    }
}

// The temporary lists live until the call returns, but they only point at the registry's
// descriptors, so the registry must not change meanwhile.
void DescribeBindingApi(BindingProperty& out, const BindingRegistry& registry, uint32_t format) {
    DescribeBindingApi(out, ValuesOf(registry.GetFunctions()), ValuesOf(registry.GetTypes()),
                       ValuesOf(registry.GetEvents()), format);
}

}  // namespace Ostrel
