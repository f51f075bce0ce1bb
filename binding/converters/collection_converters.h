#pragma once

// Lists (std::vector<T>) as collections and string-keyed maps (std::unordered_map<std::string,
// T>) as structures, element by element through T's own caster. `type` is the element's
// descriptor (an enum or structure), null for other element kinds. Elements and entries pass the
// container's own name on, without index or key, so messages name the innermost member.
//
// Reading always empties the native container first, also when the status has already failed.
// The first failing element fails the whole conversion and ends it; the elements before it keep
// their new values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "binding/converters/primitive_converters.h"
#include "binding/converters/struct_converter.h"
#include "binding/converters/value_converters.h"
#include "binding/types/binding_converter.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

class BindingRegistry;

namespace Internal {

// Makes target a collection with room for count elements. A count beyond the element limit of a
// collection fails the status instead, before anything is reserved.
[[nodiscard]] bool StartCollection(BindingResult& status, BindingProperty& target, size_t count);
void FailNotCollection(BindingResult& status, const char* name);
void FailNotStructure(BindingResult& status, const char* name);

// The entries from which a map is written in key order.
inline constexpr size_t kSortedMapSize = 4096;
// An entry of a map being written: its key, its first eight bytes as a big-endian number (the
// order of most keys without reading them again) and its mapped value.
struct MapEntryRef {
    uint64_t prefix;
    const std::string* key;
    const void* mapped;
};
[[nodiscard]] MapEntryRef MakeMapEntryRef(const std::string& key, const void* mapped);
// Sorts the entries by key in the order a structure keeps its members.
void SortByKey(std::vector<MapEntryRef>& entries);
// The member named by the key, which comes after the members placed so far.
BindingProperty& MemberAfterLast(BindingProperty& target, const std::string& key);

template <typename T>
void AssignElement(BindingResult& status, std::vector<T>& native, size_t index,
                   const BindingProperty& value, const char* name, BindingTypeDescriptor* type,
                   BindingRegistry* registry) {
    if constexpr (std::is_same_v<T, bool>) {
        // std::vector<bool> hands out proxies, not references.
        bool element = false;
        BindingCaster<T>::FromValue(status, element, value, name, type, registry);
        native[index] = element;
    } else {
        BindingCaster<T>::FromValue(status, native[index], value, name, type, registry);
    }
}

}  // namespace Internal

// Target becomes a collection of the converted elements, in order, each built in place.
template <typename T>
void WriteVector(BindingResult& status, BindingProperty& target, const std::vector<T>& native,
                 BindingTypeDescriptor* type, BindingRegistry* registry) {
    if (!status.IsOk()) {
        return;
    }
    target.Destroy();
    if (!Internal::StartCollection(status, target, native.size())) {
        return;
    }
    for (size_t i = 0; i < native.size(); ++i) {
        WriteNativeValue<T>(status, target.AppendElement(), native[i], type, registry);
        if (!status.IsOk()) {
            return;
        }
    }
}

// A collection of the converted elements, in order.
template <typename T>
void VectorToValue(BindingResult& out, const std::vector<T>& native, BindingTypeDescriptor* type,
                   BindingRegistry* registry) {
    out.Reset();
    WriteVector(out, out.value, native, type, registry);
}

// Resizes the vector to the collection's count; an empty element leaves its default in place.
template <typename T>
void AssignVectorFromValue(BindingResult& status, std::vector<T>& native,
                           const BindingProperty& value, const char* name,
                           BindingTypeDescriptor* type, BindingRegistry* registry) {
    native.clear();
    if (!status.IsOk()) {
        return;
    }
    if (!value.IsCollection()) {
        Internal::FailNotCollection(status, name);
        return;
    }
    const size_t count = value.Size();
    native.resize(count);
    const BindingProperty* elements = value.ElementData();
    for (size_t i = 0; i < count && status.IsOk(); ++i) {
        if (!elements[i].IsEmpty()) {
            Internal::AssignElement(status, native, i, elements[i], name, type, registry);
        }
    }
}

// Target becomes a structure with one member per entry, named by its key, each built in place.
// A large map goes in key order: each member is placed after the last without a search, and the
// members lie in memory in the order every walk of the tree reads them, which keeps a tree far
// larger than the caches from being read at random. A small one stays in the caches, where the
// searches cost less than the sort.
template <typename T>
void WriteMap(BindingResult& status, BindingProperty& target,
              const std::unordered_map<std::string, T>& native, BindingTypeDescriptor* type,
              BindingRegistry* registry) {
    if (!status.IsOk()) {
        return;
    }
    target.Destroy();
    target.MakeStructure();
    if (native.size() < Internal::kSortedMapSize) {
        for (const auto& [key, mapped] : native) {
            WriteNativeValue(status, target[key], mapped, type, registry);
            if (!status.IsOk()) {
                return;
            }
        }
        return;
    }
    std::vector<Internal::MapEntryRef> entries;
    entries.reserve(native.size());
    for (const auto& [key, mapped] : native) {
        entries.push_back(Internal::MakeMapEntryRef(key, &mapped));
    }
    Internal::SortByKey(entries);
    for (const Internal::MapEntryRef& entry : entries) {
        WriteNativeValue(status, Internal::MemberAfterLast(target, *entry.key),
                         *static_cast<const T*>(entry.mapped), type, registry);
        if (!status.IsOk()) {
            return;
        }
    }
}

// A structure with one member per entry, named by its key.
template <typename T>
void MapToValue(BindingResult& out, const std::unordered_map<std::string, T>& native,
                BindingTypeDescriptor* type, BindingRegistry* registry) {
    out.Reset();
    WriteMap(out, out.value, native, type, registry);
}

// One entry per member, in key order; an empty member makes no entry.
template <typename T>
void AssignMapFromValue(BindingResult& status, std::unordered_map<std::string, T>& native,
                        const BindingProperty& value, const char* name, BindingTypeDescriptor* type,
                        BindingRegistry* registry) {
    native.clear();
    if (!status.IsOk()) {
        return;
    }
    if (!value.IsStructure()) {
        Internal::FailNotStructure(status, name);
        return;
    }
    native.reserve(value.Size());
    for (auto it = value.MemberBegin(); it != value.MemberEnd() && status.IsOk(); ++it) {
        if (!it->second.IsEmpty()) {
            BindingCaster<T>::FromValue(status, native[it->first->text], it->second, name, type,
                                        registry);
        }
    }
}

template <typename T>
struct BindingCaster<std::vector<T>> {
    static BindingTypeReference TypeReference(const BindingRegistry* registry) {
        BindingTypeReference element = BindingCaster<T>::TypeReference(registry);
        return {BindingTypeKind::Vector, element.kind, element.descriptor};
    }
    static void FromValue(BindingResult& status, std::vector<T>& native,
                          const BindingProperty& value, const char* name,
                          BindingTypeDescriptor* type, BindingRegistry* registry) {
        AssignVectorFromValue(status, native, value, name, type, registry);
    }
    static void ToValue(BindingResult& out, const std::vector<T>& native,
                        BindingTypeDescriptor* type, BindingRegistry* registry) {
        VectorToValue(out, native, type, registry);
    }
    static void WriteValue(BindingResult& status, BindingProperty& target,
                           const std::vector<T>& native, BindingTypeDescriptor* type,
                           BindingRegistry* registry) {
        WriteVector(status, target, native, type, registry);
    }
};

template <typename T>
struct BindingCaster<std::unordered_map<std::string, T>> {
    static BindingTypeReference TypeReference(const BindingRegistry* registry) {
        BindingTypeReference element = BindingCaster<T>::TypeReference(registry);
        return {BindingTypeKind::Map, element.kind, element.descriptor};
    }
    static void FromValue(BindingResult& status, std::unordered_map<std::string, T>& native,
                          const BindingProperty& value, const char* name,
                          BindingTypeDescriptor* type, BindingRegistry* registry) {
        AssignMapFromValue(status, native, value, name, type, registry);
    }
    static void ToValue(BindingResult& out, const std::unordered_map<std::string, T>& native,
                        BindingTypeDescriptor* type, BindingRegistry* registry) {
        MapToValue(out, native, type, registry);
    }
    static void WriteValue(BindingResult& status, BindingProperty& target,
                           const std::unordered_map<std::string, T>& native,
                           BindingTypeDescriptor* type, BindingRegistry* registry) {
        WriteMap(status, target, native, type, registry);
    }
};

}  // namespace Ostrel
