#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "binding/binding_registry.h"

namespace Ostrel {

// The plain arrays in which the registry's functions, types and events are handed to the host.
// Every entry's first word points to the next entry of its array (null in the last); the entries
// of one array are also contiguous. Texts point into the registry's descriptors and stay valid
// while the registry holds them; the arrays themselves belong to the ApiExportState that built
// them. The host only reads them.

#pragma pack(push, 1)

struct HostParameterEntry {
    HostParameterEntry* next;
    const char* name;
    const char* description;
    uint32_t kind;
    uint32_t elementKind;
    const char* typeName;
    uint8_t optional;
};

struct HostFunctionEntry {
    HostFunctionEntry* next;
    uint32_t reserved;  // always 0
    void* context;      // left null here; the API export fills in the function's call context
    const char* name;
    const char* nameSpace;
    HostParameterEntry* parameters;
    uint32_t parameterCount;
    uint32_t resultKind;
    uint32_t resultElementKind;
    const char* resultTypeName;
    const char* description;
    const char* help;
    uint8_t threadSafe;
    const char* asyncTypeName;  // the result's registered name when async, else ""
    const char* const* tags;
    uint32_t tagCount;
};

struct HostFieldEntry {
    HostFieldEntry* next;
    const char* name;
    const char* description;
    uint32_t nativeOffset;
    uint32_t kind;
    uint32_t elementKind;
    const char* typeName;
    uint8_t optional;
};

struct HostEnumValueEntry {
    HostEnumValueEntry* next;
    const char* name;
    const char* description;
    uint32_t value;
};

// Lists its fields when it has any, else its enum values; count is that of the list given.
struct HostTypeEntry {
    HostTypeEntry* next;
    const char* name;
    const char* nameSpace;
    uint32_t nativeSize;
    const char* description;
    const char* const* tags;
    uint32_t tagCount;
    HostFieldEntry* fields;
    HostEnumValueEntry* enumValues;
    uint32_t count;
};

struct HostEventEntry {
    HostEventEntry* next;
    const char* name;
    const char* nameSpace;
    const char* payloadTypeName;
    const char* description;
    const char* const* tags;
    uint32_t tagCount;
};

struct HostApiArrays {
    HostFunctionEntry* functions;
    uint32_t functionCount;
    HostTypeEntry* types;
    uint32_t typeCount;
    HostEventEntry* events;
    uint32_t eventCount;
};

#pragma pack(pop)

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostFunctionEntry) == 61);
static_assert(offsetof(HostFunctionEntry, reserved) == 4);
static_assert(offsetof(HostFunctionEntry, context) == 8);
static_assert(offsetof(HostFunctionEntry, name) == 12);
static_assert(offsetof(HostFunctionEntry, nameSpace) == 16);
static_assert(offsetof(HostFunctionEntry, parameters) == 20);
static_assert(offsetof(HostFunctionEntry, parameterCount) == 24);
static_assert(offsetof(HostFunctionEntry, resultKind) == 28);
static_assert(offsetof(HostFunctionEntry, resultElementKind) == 32);
static_assert(offsetof(HostFunctionEntry, resultTypeName) == 36);
static_assert(offsetof(HostFunctionEntry, description) == 40);
static_assert(offsetof(HostFunctionEntry, help) == 44);
static_assert(offsetof(HostFunctionEntry, threadSafe) == 48);
static_assert(offsetof(HostFunctionEntry, asyncTypeName) == 49);
static_assert(offsetof(HostFunctionEntry, tags) == 53);
static_assert(offsetof(HostFunctionEntry, tagCount) == 57);

static_assert(sizeof(HostParameterEntry) == 25);
static_assert(offsetof(HostParameterEntry, name) == 4);
static_assert(offsetof(HostParameterEntry, description) == 8);
static_assert(offsetof(HostParameterEntry, kind) == 12);
static_assert(offsetof(HostParameterEntry, elementKind) == 16);
static_assert(offsetof(HostParameterEntry, typeName) == 20);
static_assert(offsetof(HostParameterEntry, optional) == 24);

static_assert(sizeof(HostTypeEntry) == 40);
static_assert(offsetof(HostTypeEntry, name) == 4);
static_assert(offsetof(HostTypeEntry, nameSpace) == 8);
static_assert(offsetof(HostTypeEntry, nativeSize) == 12);
static_assert(offsetof(HostTypeEntry, description) == 16);
static_assert(offsetof(HostTypeEntry, tags) == 20);
static_assert(offsetof(HostTypeEntry, tagCount) == 24);
static_assert(offsetof(HostTypeEntry, fields) == 28);
static_assert(offsetof(HostTypeEntry, enumValues) == 32);
static_assert(offsetof(HostTypeEntry, count) == 36);

static_assert(sizeof(HostFieldEntry) == 29);
static_assert(offsetof(HostFieldEntry, name) == 4);
static_assert(offsetof(HostFieldEntry, description) == 8);
static_assert(offsetof(HostFieldEntry, nativeOffset) == 12);
static_assert(offsetof(HostFieldEntry, kind) == 16);
static_assert(offsetof(HostFieldEntry, elementKind) == 20);
static_assert(offsetof(HostFieldEntry, typeName) == 24);
static_assert(offsetof(HostFieldEntry, optional) == 28);

static_assert(sizeof(HostEnumValueEntry) == 16);
static_assert(offsetof(HostEnumValueEntry, name) == 4);
static_assert(offsetof(HostEnumValueEntry, description) == 8);
static_assert(offsetof(HostEnumValueEntry, value) == 12);

static_assert(sizeof(HostEventEntry) == 28);
static_assert(offsetof(HostEventEntry, name) == 4);
static_assert(offsetof(HostEventEntry, nameSpace) == 8);
static_assert(offsetof(HostEventEntry, payloadTypeName) == 12);
static_assert(offsetof(HostEventEntry, description) == 16);
static_assert(offsetof(HostEventEntry, tags) == 20);
static_assert(offsetof(HostEventEntry, tagCount) == 24);

static_assert(sizeof(HostApiArrays) == 24);
static_assert(offsetof(HostApiArrays, functionCount) == 4);
static_assert(offsetof(HostApiArrays, types) == 8);
static_assert(offsetof(HostApiArrays, typeCount) == 12);
static_assert(offsetof(HostApiArrays, events) == 16);
static_assert(offsetof(HostApiArrays, eventCount) == 20);
#endif

// Owns the arrays of one export. Kept by the caller as long as the host may read them; the
// entries point into it and into the registry's descriptors, so it is neither copied nor moved.
class ApiExportState {
public:
    ApiExportState() = default;
    ApiExportState(const ApiExportState&) = delete;
    ApiExportState& operator=(const ApiExportState&) = delete;

    // Builds the function, type and event arrays of the maps, in each map's iteration order,
    // dropping those of an earlier export, and writes their record to out.
    void Export(HostApiArrays& out, const BindingFunctionMap& functions,
                const BindingTypeMap& types, const BindingEventMap& events);

private:
    void ExportFunction(HostFunctionEntry& entry, const BindingFunctionDescriptor& function);
    void ExportType(HostTypeEntry& entry, const BindingTypeDescriptor& type);
    void ExportEvent(HostEventEntry& entry, const BindingEventDescriptor& event);
    const char* const* TagArray(const std::vector<std::string>& tags);

    std::vector<HostFunctionEntry> functions_;
    std::vector<HostTypeEntry> types_;
    std::vector<HostEventEntry> events_;
    // One array per entry that has any; moving the outer vectors keeps the inner buffers.
    std::vector<std::vector<HostParameterEntry>> parameters_;
    std::vector<std::vector<HostFieldEntry>> fields_;
    std::vector<std::vector<HostEnumValueEntry>> enumValues_;
    std::vector<std::vector<const char*>> tags_;
};

// The registry's functions, types and events as the host's plain arrays, built in state.
void ExportApiDescription(HostApiArrays& out, const BindingFunctionMap& functions,
                          const BindingTypeMap& types, const BindingEventMap& events,
                          ApiExportState& state);

// BindingTypeKind as exported: 1 to 19 unchanged, anything else 0.
[[nodiscard]] uint32_t ExportedTypeKind(BindingTypeKind kind);

}  // namespace Ostrel
