/*
 * Creates, overwrites and frees the tagged values exchanged with the host, with all memory taken
 * from and returned to the memory layer. The kind of a value decides which payload member is valid
 * and whether its storage is owned. Every setter first frees what the value held, so a value must
 * be zeroed or properly filled before it is passed to one. FreeHostValue walks nested collections
 * and structures and leaves a zeroed record behind.
 */
#include "binding/bridge/host_value.h"

#include <cstring>

#include "binding/bridge/internal/host_value_blocks.h"
#include "common/memory.h"

namespace Ostrel {
namespace {

void Clear(HostValue& value) { std::memset(static_cast<void*>(&value), 0, sizeof(HostValue)); }

// Zeroed array of count records of the given size from the memory layer; null for a count of 0
// or one whose byte size the layer cannot express.
void* AllocateZeroed(uint32_t count, size_t size) {
    // Multiplied in 64 bits so that the product cannot wrap: 0x10000000 records of 16 bytes make
    // 2^32, which is refused, where 32 bits would give 0.
    uint64_t bytes = uint64_t{count} * size;
    if (count == 0 || bytes > UINT32_MAX) {
        return nullptr;
    }
    void* block = MemAlloc(static_cast<uint32_t>(bytes));
    if (block != nullptr) {
        std::memset(block, 0, static_cast<size_t>(bytes));
    }
    return block;
}

// high is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Join(uint32_t low, uint32_t high) { return (uint64_t{high} << 32) | low; }

}  // namespace

// Borrowed and owned forms share a name, as they differ only in who frees them. An unknown kind
// gives an empty string, not null.
const char* HostValueKindName(uint32_t kind) {
    switch (kind) {
        case kHostBool:
            return "bool";
        case kHostSigned:
            return "signed";
        case kHostUnsigned:
            return "unsigned";
        case kHostFloat:
            return "float";
        case kHostBorrowedString:
        case kHostOwnedString:
            return "string";
        case kHostBorrowedBlob:
        case kHostOwnedBlob:
            return "blob";
        case kHostCollection:
            return "collection";
        case kHostStructure:
            return "structure";
        default:
            return "";
    }
}

// The zeroing lets each element go straight to a setter, which would otherwise free through a
// garbage kind and pointer.
HostValue* AllocateHostValues(uint32_t count) {
    return static_cast<HostValue*>(AllocateZeroed(count, sizeof(HostValue)));
}

HostStructureEntry* AllocateHostEntries(uint32_t count) {
    return static_cast<HostStructureEntry*>(AllocateZeroed(count, sizeof(HostStructureEntry)));
}

// Borrowed strings and blobs fall to the default case: they are cleared but their bytes are left
// alone. Recursion goes as deep as the values are nested.
void FreeHostValue(HostValue& value) {
    // A tree laid out in one block goes with it.
    if ((value.kind == kHostCollection &&
         Internal::FreeHostValueBlock(value.payload.collection.items)) ||
        (value.kind == kHostStructure &&
         Internal::FreeHostValueBlock(value.payload.structure.entries))) {
        Clear(value);
        // The nested values went with the block, so the walk below must not read them.
        return;
    }
    switch (value.kind) {
        case kHostOwnedString:
            MemFree(const_cast<char*>(value.payload.string.text));
            break;
        case kHostOwnedBlob:
            MemFree(const_cast<uint8_t*>(value.payload.blob.bytes));
            break;
        case kHostCollection: {
            HostValue* items = value.payload.collection.items;
            uint32_t count = value.payload.collection.count;
            if (items != nullptr) {
                for (uint32_t i = 0; i < count; ++i) {
                    // Children go first, because the array holds the only pointers to them.
                    FreeHostValue(items[i]);
                }
                MemFree(items);
            }
            break;
        }
        case kHostStructure: {
            HostStructureEntry* entries = value.payload.structure.entries;
            uint32_t count = value.payload.structure.count;
            if (entries != nullptr) {
                for (uint32_t i = 0; i < count; ++i) {
                    // A key is freed only when its entry owns it; other keys belong to someone
                    // else.
                    if (entries[i].ownsKey != 0) {
                        MemFree(const_cast<char*>(entries[i].key));
                    }
                    FreeHostValue(entries[i].value);
                }
                MemFree(entries);
            }
            break;
        }
        default:
            break;
    }
    // Leaves no stale pointer for a later setter to free again.
    Clear(value);
}

void SetHostBool(HostValue& value, bool flag) {
    FreeHostValue(value);
    value.kind = kHostBool;
    value.payload.boolean = flag ? 1 : 0;
}

void SetHostSigned(HostValue& value, uint32_t low, uint32_t high) {
    FreeHostValue(value);
    value.kind = kHostSigned;
    // Both halves 0xFFFFFFFF join to all ones, which reads as -1.
    value.payload.signedValue = static_cast<int64_t>(Join(low, high));
}

void SetHostUnsigned(HostValue& value, uint32_t low, uint32_t high) {
    FreeHostValue(value);
    value.kind = kHostUnsigned;
    value.payload.unsignedValue = Join(low, high);
}

// Stores an owned copy; null text becomes an empty string. The old content is freed before text is
// read, so text must not point into it. On false the value is left zeroed.
bool SetHostString(HostValue& value, const char* text) {
    FreeHostValue(value);
    size_t length = text != nullptr ? std::strlen(text) : 0;
    // The terminator needs one byte more, and length + 1 must still fit in 32 bits.
    if (length >= UINT32_MAX) {
        return false;
    }
    auto* copy = static_cast<char*>(MemAlloc(static_cast<uint32_t>(length + 1)));
    if (copy == nullptr) {
        return false;
    }
    if (length != 0) {
        std::memcpy(copy, text, length);
    }
    copy[length] = '\0';
    value.kind = kHostOwnedString;
    value.payload.string.text = copy;
    value.payload.string.length = static_cast<uint32_t>(length);
    return true;
}

// An empty blob succeeds with a null pointer, and bytes is not read. As with strings, bytes must
// not lie in the value's old content.
bool SetHostBlob(HostValue& value, const void* bytes, uint32_t count) {
    FreeHostValue(value);
    uint8_t* copy = nullptr;
    if (count != 0) {
        copy = static_cast<uint8_t*>(MemAlloc(count));
        if (copy == nullptr) {
            return false;
        }
        std::memcpy(copy, bytes, count);
    }
    value.kind = kHostOwnedBlob;
    value.payload.blob.bytes = copy;
    value.payload.blob.count = count;
    return true;
}

// Takes over items without copying: FreeHostValue later frees the array and its elements, so it
// must come from AllocateHostValues or be a block that FreeHostValueBlock recognises.
void SetHostCollection(HostValue& value, HostValue* items, uint32_t count) {
    FreeHostValue(value);
    value.kind = kHostCollection;
    value.payload.collection.items = items;
    value.payload.collection.count = count;
}

// Takes over entries on the same terms, including each key whose ownsKey is set.
void SetHostStructure(HostValue& value, HostStructureEntry* entries, uint32_t count) {
    FreeHostValue(value);
    value.kind = kHostStructure;
    value.payload.structure.entries = entries;
    value.payload.structure.count = count;
}

void SetHostValueResultError(HostValueResult& result, const std::string& message) {
    SetHostValueResultError(result, message.c_str());
}

// failed tells whether error holds an owned string, so result must be initialised before the call.
// The old error is freed before message is copied, so message must not be that same string.
void SetHostValueResultError(HostValueResult& result, const char* message) noexcept {
    FreeHostValue(result.value);
    if (result.failed != 0) {
        MemFree(result.error);
    }
    result.error = MemStrDup(message);
    result.failed = 1;
}

void FreeHostValueResult(HostValueResult& result) {
    FreeHostValue(result.value);
    if (result.failed != 0) {
        MemFree(result.error);
    }
    // Also resets failed, so the error just freed is not freed again.
    std::memset(static_cast<void*>(&result), 0, sizeof(HostValueResult));
}

}  // namespace Ostrel
