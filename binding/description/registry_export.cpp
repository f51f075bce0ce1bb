/*
 * Turns the registry's function, type and event maps into arrays of plain entries that can be
 * walked by index or through their next pointers. ExportApiDescription forwards to
 * ApiExportState::Export, which drops the previous arrays, sizes the three main ones, fills the
 * entries and links each array last. Parameters, fields, enum values and tags go into inner
 * vectors held by the same state, and the entries point at their buffers. Texts are not copied, so
 * both the registry's descriptors and the state must outlive the reader.
 */
#include "binding/description/registry_export.h"

#include <cstring>

namespace Ostrel {
namespace {

// Links each entry of a contiguous array to the next; the last gets null.
template <typename Entry>
Entry* Link(std::vector<Entry>& entries) {
    // With three entries, 0 points to 1, 1 to 2, and 2 gets null. The addresses hold only while
    // the vector does not reallocate, so link after the last entry is in place.
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
    }
    // data() of an empty vector may be non-null, so emptiness is mapped to null explicitly.
    return entries.empty() ? nullptr : entries.data();
}

// What the description shows for a field, parameter or result: the export reference when it
// names a kind, else the native one.
const BindingTypeReference& Shown(const BindingTypeReference& native,
                                  const BindingTypeReference& exported) {
    // The kind alone decides, and the whole reference is taken, so kind, element kind and
    // descriptor come from the same side.
    return exported.kind != BindingTypeKind::None ? exported : native;
}

// The referenced type's registered name for the kinds that name one, else "".
const char* TypeName(const BindingTypeReference& reference) {
    switch (reference.kind) {
        case BindingTypeKind::Vector:
        case BindingTypeKind::Enum:
        case BindingTypeKind::Struct:
        case BindingTypeKind::Map:
            // A missing descriptor gives "" rather than null, so the entry still carries a valid C
            // string.
            return reference.descriptor != nullptr ? reference.descriptor->name.c_str() : "";
        default:
            return "";
    }
}

// Parameters and fields are described alike.
template <typename Entry, typename Source>
void Describe(Entry& out, const Source& source) {
    const BindingTypeReference& shown = Shown(source.type, source.exportType);
    out.name = source.name.c_str();
    out.description = source.description.c_str();
    out.kind = ExportedTypeKind(shown.kind);
    out.elementKind = ExportedTypeKind(shown.elementKind);
    out.typeName = TypeName(shown);
    out.optional = source.optional;
}

}  // namespace

uint32_t ExportedTypeKind(BindingTypeKind kind) {
    auto number = static_cast<uint32_t>(kind);
    // Both bounds are kept: 19 stays 19, while 20 becomes 0.
    return number >= 1 && number <= 19 ? number : 0;
}

const char* const* ApiExportState::TagArray(const std::vector<std::string>& tags) {
    if (tags.empty()) {
        return nullptr;
    }
    // The pointers refer to the descriptor's own strings. The array has no terminating null, so a
    // reader needs the entry's tagCount; an empty list adds no inner array at all.
    std::vector<const char*>& array = tags_.emplace_back();
    array.reserve(tags.size());
    for (const std::string& tag : tags) {
        array.push_back(tag.c_str());
    }
    return array.data();
}

void ApiExportState::ExportFunction(HostFunctionEntry& entry,
                                    const BindingFunctionDescriptor& function) {
    // Zeroing gives a function without parameters a null array and a count of 0. It also wipes
    // next, so Export must link only after this has run, and the entry types must stay plain data.
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.name = function.name.c_str();
    entry.nameSpace = function.nameSpace.c_str();
    if (!function.parameters.empty()) {
        // This reference is good only until the next emplace_back on parameters_; the inner buffer
        // that entry.parameters points to stays put.
        std::vector<HostParameterEntry>& parameters = parameters_.emplace_back();
        parameters.resize(function.parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i) {
            Describe(parameters[i], function.parameters[i]);
        }
        entry.parameters = Link(parameters);
        entry.parameterCount = static_cast<uint32_t>(parameters.size());
    }
    const BindingTypeReference& result = Shown(function.result, function.exportResult);
    entry.resultKind = ExportedTypeKind(result.kind);
    entry.resultElementKind = ExportedTypeKind(result.elementKind);
    entry.resultTypeName = TypeName(result);
    entry.description = function.description.c_str();
    entry.help = function.help.c_str();
    entry.threadSafe = function.threadSafe;
    // An async result without a registered descriptor has no name to give.
    entry.asyncTypeName =
        function.async != 0 && result.descriptor != nullptr ? result.descriptor->name.c_str() : "";
    entry.tags = TagArray(function.tags);
    entry.tagCount = static_cast<uint32_t>(function.tags.size());
}

void ApiExportState::ExportType(HostTypeEntry& entry, const BindingTypeDescriptor& type) {
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.name = type.name.c_str();
    entry.nameSpace = type.nameSpace.c_str();
    entry.nativeSize = type.nativeSize;
    entry.description = type.description.c_str();
    entry.tags = TagArray(type.tags);
    entry.tagCount = static_cast<uint32_t>(type.tags.size());
    // Fields and enum values share entry.count, and fields win when a type has both. The pointer
    // of the kind not exported stays null from the memset, which tells a reader what count refers
    // to.
    if (!type.fields.empty()) {
        std::vector<HostFieldEntry>& fields = fields_.emplace_back();
        fields.resize(type.fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            Describe(fields[i], type.fields[i]);
            fields[i].nativeOffset = type.fields[i].offset;
        }
        entry.fields = Link(fields);
        entry.count = static_cast<uint32_t>(fields.size());
    } else if (!type.values.empty()) {
        std::vector<HostEnumValueEntry>& values = enumValues_.emplace_back();
        values.reserve(type.values.size());
        // The exported name is the one inside the value, not the map key.
        for (const auto& [name, value] : type.values) {
            HostEnumValueEntry& out = values.emplace_back();
            out.name = value.name.c_str();
            out.description = value.description.c_str();
            out.value = value.value;
        }
        entry.enumValues = Link(values);
        entry.count = static_cast<uint32_t>(values.size());
    }
}

void ApiExportState::ExportEvent(HostEventEntry& entry, const BindingEventDescriptor& event) {
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.name = event.name.c_str();
    entry.nameSpace = event.nameSpace.c_str();
    entry.payloadTypeName = event.payload != nullptr ? event.payload->name.c_str() : "";
    entry.description = event.description.c_str();
    entry.tags = TagArray(event.tags);
    entry.tagCount = static_cast<uint32_t>(event.tags.size());
}

void ApiExportState::Export(HostApiArrays& out, const BindingFunctionMap& functions,
                            const BindingTypeMap& types, const BindingEventMap& events) {
    // From here on, pointers handed out by an earlier export are dead, so its reader must be
    // finished before the state is used again.
    functions_.clear();
    types_.clear();
    events_.clear();
    parameters_.clear();
    fields_.clear();
    enumValues_.clear();
    tags_.clear();

    // Sized once before filling, so the entries do not move later. The maps' pointers are
    // dereferenced unchecked and must not be null.
    functions_.resize(functions.size());
    size_t i = 0;
    for (const auto& [name, function] : functions) {
        ExportFunction(functions_[i++], *function);
    }
    types_.resize(types.size());
    i = 0;
    for (const auto& [name, type] : types) {
        ExportType(types_[i++], *type);
    }
    events_.resize(events.size());
    i = 0;
    for (const auto& [name, event] : events) {
        ExportEvent(events_[i++], *event);
    }

    // Linking comes after filling because each Export method zeroes its entry, next included.
    out.functions = Link(functions_);
    out.functionCount = static_cast<uint32_t>(functions_.size());
    out.types = Link(types_);
    out.typeCount = static_cast<uint32_t>(types_.size());
    out.events = Link(events_);
    out.eventCount = static_cast<uint32_t>(events_.size());
}

void ExportApiDescription(HostApiArrays& out, const BindingFunctionMap& functions,
                          const BindingTypeMap& types, const BindingEventMap& events,
                          ApiExportState& state) {
    state.Export(out, functions, types, events);
}

}  // namespace Ostrel
