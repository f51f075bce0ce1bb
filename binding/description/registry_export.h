#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "abi/host_boundary.h"
#include "binding/types/binding_registry.h"

namespace Ostrel {

// Builds the plain arrays in which the registry's functions, types and events are handed to the
// host (abi/host_boundary.h). Texts point into the registry's descriptors and stay valid while the
// registry holds them; the arrays themselves belong to the ApiExportState that built them.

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
