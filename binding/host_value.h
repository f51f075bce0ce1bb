#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The conversions to and from BindingProperty are in binding/host_value_conversion.h.

namespace Ostrel {

// Values cross the host boundary as HostValue records: packed, little-endian, tagged, readable
// by both sides without sharing a class. Pointers are native (32-bit in the plugin's real
// target), counts and lengths u32.
//
// Ownership:
// - A record owns what its kind says: owned texts and blobs (6, 8), and always the element
//   array of a collection (9) and the entry array of a structure (10), recursively. Structure
//   entries own their key only when ownsKey is 1. Borrowed texts and blobs (5, 7) belong to
//   whoever made the record.
// - Everything a record owns comes from, and returns to, the plugin's memory layer
//   (common/memory.h): arrays handed to the collection and structure builders must come from
//   AllocateHostValues / AllocateHostEntries.
// - Records the plugin makes are released by the plugin (FreeHostValue, FreeHostValueResult).
//   Records the host passes in are only read: FromHostValue copies whatever it keeps.
enum HostValueKind : uint32_t {
    kHostEmpty = 0,
    kHostBool = 1,            // u8 0 or 1
    kHostSigned = 2,          // i64
    kHostUnsigned = 3,        // u64
    kHostFloat = 4,           // IEEE double
    kHostBorrowedString = 5,  // text, length without the terminator
    kHostOwnedString = 6,     // as 5, the text belongs to the record
    kHostBorrowedBlob = 7,    // bytes, count
    kHostOwnedBlob = 8,       // as 7, the bytes belong to the record
    kHostCollection = 9,      // owned array of HostValue, count
    kHostStructure = 10,      // owned array of HostStructureEntry, count
};

struct HostValue;
struct HostStructureEntry;

#pragma pack(push, 1)

struct HostText {
    const char* text;
    uint32_t length;
};

struct HostBytes {
    const uint8_t* bytes;
    uint32_t count;
};

struct HostValueArray {
    HostValue* items;
    uint32_t count;
};

struct HostEntryArray {
    HostStructureEntry* entries;
    uint32_t count;
};

// 12 bytes in the 32-bit build: kind at 0, payload at 4.
struct HostValue {
    uint32_t kind;
    union Payload {
        uint8_t boolean;
        int64_t signedValue;
        uint64_t unsignedValue;
        double floatValue;
        HostText string;
        HostBytes blob;
        HostValueArray collection;
        HostEntryArray structure;
    } payload;
};

// 17 bytes in the 32-bit build.
struct HostStructureEntry {
    const char* key;
    HostValue value;
    uint8_t ownsKey;
};

// 17 bytes in the 32-bit build. error is an allocated copy of the message, null when none.
struct HostValueResult {
    HostValue value;
    char* error;
    uint8_t failed;
};

#pragma pack(pop)

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostValue) == 12);
static_assert(offsetof(HostValue, payload) == 4);
static_assert(offsetof(HostText, length) == 4);
static_assert(offsetof(HostBytes, count) == 4);
static_assert(offsetof(HostValueArray, count) == 4);
static_assert(offsetof(HostEntryArray, count) == 4);
static_assert(sizeof(HostStructureEntry) == 17);
static_assert(offsetof(HostStructureEntry, value) == 4);
static_assert(offsetof(HostStructureEntry, ownsKey) == 16);
static_assert(sizeof(HostValueResult) == 17);
static_assert(offsetof(HostValueResult, error) == 12);
static_assert(offsetof(HostValueResult, failed) == 16);
#endif

// "bool", "signed", "unsigned", "float", "string", "blob", "collection", "structure"; "" for
// kind 0 and any unknown kind.
[[nodiscard]] const char* HostValueKindName(uint32_t kind);

// Zeroed arrays from the memory layer, for the collection and structure builders; null when the
// count is 0, too large, or memory runs out.
[[nodiscard]] HostValue* AllocateHostValues(uint32_t count);
[[nodiscard]] HostStructureEntry* AllocateHostEntries(uint32_t count);

// Releases what the record owns, recursively, and leaves it empty (all bytes zero).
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
// Releases the value part and the error text, and zeroes the record.
void FreeHostValueResult(HostValueResult& result);

}  // namespace Ostrel
