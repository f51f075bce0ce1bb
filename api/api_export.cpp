/*
 * Builds, on the first call, the description of the plugin's functions, types and events that the
 * host reads, and hands out the same one afterwards. ExportApi gathers the records by name, has
 * the registry fill its own entries, and calls BuildApiDescriptors to turn both into one linked
 * array. It then gives each descriptor a context with a precompiled route and ApiFunctionEntry as
 * callback, which is how a later call finds its record.
 */
#include "api/api_export.h"

#include <cstring>

#include "api/api_dispatch.h"
#include "api/api_router.h"
#include "api/function_record.h"
#include "binding/types/type_descriptor.h"

namespace Ostrel {
namespace {

const HostFunctionEntry* FindFunctionEntry(const HostApiArrays& arrays, const std::string& name) {
    for (uint32_t i = 0; i < arrays.functionCount; ++i) {
        const HostFunctionEntry& entry = arrays.functions[i];
        if (entry.name != nullptr && name == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

// Codes 1 to 8 pass unchanged and anything else becomes 0, so 3 stays 3 and 9 is exported as 0.
uint32_t ExportedMethod(HttpMethod method) {
    const auto code = static_cast<uint32_t>(method);
    return code >= 1 && code <= 8 ? code : 0;
}

template <class Entry>
void LinkEntries(std::vector<Entry>& entries) {
    // Adding 1 to i rather than taking 1 from size() keeps an empty vector from wrapping around.
    // The vector must have its final size, since growth would move the linked entries.
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        entries[i].next = &entries[i + 1];
    }
}

}  // namespace

void ApiRouter::ExportApi(ApiDescription& out) {
    ApiRouterExport& state = export_;
    // The host may already hold the first export's pointers: never rebuild it.
    if (state.exported) {
        out = state.description;
        return;
    }
    FunctionRecordsByName records;
    for (const auto& [function, record] : GetFunctions()) {
        // emplace keeps the first record seen for a name, so signatures that share a name give one
        // descriptor.
        records.emplace(function->name, record);
    }
    ExportApiDescription(state.registryExport, BindingRegistry::GetFunctions(), GetTypes(),
                         GetEvents(), state.registryArrays);
    BuildApiDescriptors(records, state.registryExport);

    ApiDescription& description = state.description;
    description.functions = state.descriptors.empty() ? nullptr : state.descriptors.data();
    description.functionCount = static_cast<uint32_t>(state.descriptors.size());
    description.types = state.registryExport.types;
    description.typeCount = state.registryExport.typeCount;
    description.events = state.registryExport.events;
    description.eventCount = state.registryExport.eventCount;

    exportedContexts_.reserve(records.size());
    for (HostFunctionDescriptor& descriptor : state.descriptors) {
        const std::string name = descriptor.entry.name;
        // References to unordered_map elements survive rehashing, so the address stored in the
        // descriptor stays valid as more contexts are added.
        FunctionContext& context = exportedContexts_[name];
        FunctionRecord* record = records.at(name);
        context.router = this;
        context.record = record;
        context.routeTemplate = RouteTemplate(*record);
        context.routes.clear();
        context.routes.emplace_back(record->function, record, context.routeTemplate);
        descriptor.entry.context = &context;
        descriptor.callback = &ApiFunctionEntry;
    }
    // Set last, so an exception on the way does not leave a half-built description marked as
    // finished.
    state.exported = true;
    out = description;
}

void ApiRouter::BuildApiDescriptors(const FunctionRecordsByName& records,
                                    const HostApiArrays& registryExport) {
    ApiRouterExport& state = export_;
    state.descriptors.assign(records.size(), HostFunctionDescriptor{});
    state.locations.reserve(records.size());
    size_t i = 0;
    for (const auto& [name, record] : records) {
        HostFunctionDescriptor& descriptor = state.descriptors[i++];
        if (const HostFunctionEntry* entry = FindFunctionEntry(registryExport, name)) {
            std::memcpy(static_cast<void*>(&descriptor.entry), entry, sizeof(HostFunctionEntry));
        } else {
            descriptor.entry.name = record->function->name.c_str();
        }
        // The copied entry brings along whatever link it had; it is cleared here, and the loop at
        // the end chains the descriptors instead.
        descriptor.entry.next = nullptr;

        if (!record->locations.empty()) {
            std::vector<HostArgumentLocationEntry>& locations = state.locations.emplace_back();
            locations.reserve(record->locations.size());
            for (ArgumentLocation location : record->locations) {
                const auto code = static_cast<uint32_t>(location);
                locations.push_back({nullptr, code <= 5 ? code : 0});
            }
            LinkEntries(locations);
            descriptor.locations = locations.data();
        }
        // No function of this plugin has name lists: nameLists stays null, its count 0.
        descriptor.urlTemplate = record->urlTemplate.c_str();
        descriptor.method = ExportedMethod(record->method);
        descriptor.flags = 0;
        descriptor.methodName = record->methodName.c_str();
    }
    for (size_t d = 0; d + 1 < state.descriptors.size(); ++d) {
        state.descriptors[d].entry.next = &state.descriptors[d + 1].entry;
    }
}

}  // namespace Ostrel
