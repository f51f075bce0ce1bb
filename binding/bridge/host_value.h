#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "abi/host_boundary.h"

// The conversions to and from BindingProperty are in binding/bridge/host_value_conversion.h.

namespace Ostrel {

// The builders and the release of HostValue records (abi/host_boundary.h states their layout and
// ownership). Everything a record the plugin makes owns comes from, and returns to, the plugin's
// memory layer (common/memory.h): arrays handed to the collection and structure builders must come
// from AllocateHostValues / AllocateHostEntries. Records the plugin makes are released by the
// plugin (FreeHostValue, FreeHostValueResult); FromHostValue copies whatever it keeps.

// "bool", "signed", "unsigned", "float", "string", "blob", "collection", "structure"; "" for
// kind 0 and any unknown kind.
[[nodiscard]] const char* HostValueKindName(uint32_t kind);

// Zeroed arrays from the memory layer, for the collection and structure builders; null when the
// count is 0, too large, or memory runs out.
[[nodiscard]] HostValue* AllocateHostValues(uint32_t count);
[[nodiscard]] HostStructureEntry* AllocateHostEntries(uint32_t count);

// Releases what the record owns, recursively, and leaves it empty (all bytes zero). The root of
// a tree that ToHostValue laid out in one block releases the block; the records inside such a
// tree are released with it, never alone.
void FreeHostValue(HostValue& value);

// The record builders; each releases the record first.
void SetHostBool(HostValue& value, bool flag);
void SetHostSigned(HostValue& value, uint32_t low, uint32_t high);
void SetHostUnsigned(HostValue& value, uint32_t low, uint32_t high);
// Owned copies; false (and an empty record) when memory runs out.
[[nodiscard]] bool SetHostString(HostValue& value, const char* text);
[[nodiscard]] bool SetHostBlob(HostValue& value, const void* bytes, uint32_t count);
// Take over arrays from AllocateHostValues / AllocateHostEntries.
void SetHostCollection(HostValue& value, HostValue* items, uint32_t count);
void SetHostStructure(HostValue& value, HostStructureEntry* entries, uint32_t count);

// Releases the value part, stores an allocated copy of the message, sets failed.
void SetHostValueResultError(HostValueResult& result, const std::string& message);
// The same without building a string: it cannot throw (a refused copy leaves error null).
void SetHostValueResultError(HostValueResult& result, const char* message) noexcept;
// Releases the value part and the error text, and zeroes the record.
void FreeHostValueResult(HostValueResult& result);

}  // namespace Ostrel
