#pragma once

// The records of an API call and of the API export at the host boundary. Packed, little-endian;
// pointers are 4 bytes in the real (32-bit) build, where every offset below is checked.
//
// Ownership:
// - HostRequest: owned by whoever sends it. The plugin only reads requests the host passes in
//   and copies whatever it keeps; the texts, arrays and body of a request the plugin sends are
//   the plugin's until the host's Request call returns.
// - HostResponse: everything a response holds (result, texts, header array) belongs to the party
//   that filled it, which also sets cleanup; the party that asked calls cleanup once when done.
//   A response the plugin fills takes all of it from the memory layer (common/memory.h), except
//   an empty content type, which is one shared text, and never holds a stream.
// - ApiDescription and everything it reaches (descriptors, location and name-list entries,
//   texts, contexts, the registry's arrays) belong to the plugin's router, stay in place and
//   unchanged from the export until the router is destroyed, and are only read by the host.

#include <cstddef>
#include <cstdint>

#include "binding/api_export.h"
#include "binding/host_value.h"
#include "common/host_api.h"

namespace Ostrel {

struct HostArgumentLocationEntry;
struct HostNameListEntry;
struct HostFunctionDescriptor;

// The host's stream reader: fills buffer with up to *count bytes, stores the count read and
// whether more data follows.
using HostStreamRead = bool (*)(void* stream, void* buffer, uint32_t* count, uint8_t* more);
using HostStreamRelease = void (*)(void* stream);
using HostResponseCleanup = void (*)(HostResponse* response);
// The callback exported for every API function.
using HostFunctionCallback = void (*)(HostResponse* response, const HostRequest* request);

#pragma pack(push, 1)

// An explicit argument: a null name is a positional argument.
struct HostArgumentEntry {
    const char* name;
    HostValue value;
};

struct HostHeaderEntry {
    const char* name;
    const char* value;
};

struct HostRequest {
    uint32_t method;  // HttpMethod 1 to 8
    const char* url;
    const HostArgumentEntry* arguments;  // null when argumentCount is 0
    uint32_t argumentCount;
    // The FunctionContext exported with the called function; null in requests the plugin sends.
    void* context;
    const HostHeaderEntry* headers;
    uint32_t headerCount;
    const char* contentType;
    const uint8_t* body;  // null without a body
    uint32_t bodyLength;
    uint32_t clientHandle;
    const char* methodName;  // the method's name when method is 8; may be null otherwise
};

struct HostResponse {
    HostValueResult result;  // the body, or the error text with failed set
    uint8_t flag;            // always 0 from the plugin
    uint32_t mode;           // always 0 from the plugin
    uint32_t status;         // HTTP status; 0 when the handler set none
    // Never null in an encoded response (the shared empty text when the result has none).
    const char* contentType;
    HostHeaderEntry* headers;  // null when headerCount is 0
    uint32_t headerCount;
    // A streamed body; only in responses to the plugin's own requests.
    HostStreamRead read;
    HostStreamRelease release;
    uint64_t streamLength;
    void* stream;
    HostResponseCleanup cleanup;
};

struct HostArgumentLocationEntry {
    HostArgumentLocationEntry* next;  // null in the last
    uint32_t location;                // ArgumentLocation 1 to 5, 0 for any
};

struct HostNameListEntry {
    HostNameListEntry* next;  // null in the last
    const char* const* names;
    uint32_t count;
};

// entry.next points at the next descriptor of the array and entry.context at the function's
// FunctionContext.
struct HostFunctionDescriptor {
    HostFunctionEntry entry;
    HostFunctionCallback callback;
    HostArgumentLocationEntry* locations;  // one per parameter; null without parameters
    const char* urlTemplate;
    uint32_t method;  // HttpMethod 1 to 8, or 0 for any
    uint8_t flags;    // always 0
    HostNameListEntry* nameLists;
    uint32_t nameListCount;
    const char* methodName;
};

struct ApiDescription {
    HostFunctionDescriptor* functions;  // contiguous, also linked through entry.next
    uint32_t functionCount;
    HostTypeEntry* types;
    uint32_t typeCount;
    HostEventEntry* events;
    uint32_t eventCount;
};

#pragma pack(pop)

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostArgumentEntry) == 16);
static_assert(offsetof(HostArgumentEntry, value) == 4);
static_assert(sizeof(HostHeaderEntry) == 8);
static_assert(offsetof(HostHeaderEntry, value) == 4);

static_assert(sizeof(HostRequest) == 48);
static_assert(offsetof(HostRequest, method) == 0);
static_assert(offsetof(HostRequest, url) == 4);
static_assert(offsetof(HostRequest, arguments) == 8);
static_assert(offsetof(HostRequest, argumentCount) == 12);
static_assert(offsetof(HostRequest, context) == 16);
static_assert(offsetof(HostRequest, headers) == 20);
static_assert(offsetof(HostRequest, headerCount) == 24);
static_assert(offsetof(HostRequest, contentType) == 28);
static_assert(offsetof(HostRequest, body) == 32);
static_assert(offsetof(HostRequest, bodyLength) == 36);
static_assert(offsetof(HostRequest, clientHandle) == 40);
static_assert(offsetof(HostRequest, methodName) == 44);

static_assert(sizeof(HostResponse) == 62);
static_assert(offsetof(HostResponse, result) == 0);
static_assert(offsetof(HostResponse, flag) == 17);
static_assert(offsetof(HostResponse, mode) == 18);
static_assert(offsetof(HostResponse, status) == 22);
static_assert(offsetof(HostResponse, contentType) == 26);
static_assert(offsetof(HostResponse, headers) == 30);
static_assert(offsetof(HostResponse, headerCount) == 34);
static_assert(offsetof(HostResponse, read) == 38);
static_assert(offsetof(HostResponse, release) == 42);
static_assert(offsetof(HostResponse, streamLength) == 46);
static_assert(offsetof(HostResponse, stream) == 54);
static_assert(offsetof(HostResponse, cleanup) == 58);

static_assert(sizeof(HostArgumentLocationEntry) == 8);
static_assert(offsetof(HostArgumentLocationEntry, location) == 4);
static_assert(sizeof(HostNameListEntry) == 12);
static_assert(offsetof(HostNameListEntry, names) == 4);
static_assert(offsetof(HostNameListEntry, count) == 8);

static_assert(sizeof(HostFunctionDescriptor) == 90);
static_assert(offsetof(HostFunctionDescriptor, entry) == 0);
static_assert(offsetof(HostFunctionDescriptor, callback) == 61);
static_assert(offsetof(HostFunctionDescriptor, locations) == 65);
static_assert(offsetof(HostFunctionDescriptor, urlTemplate) == 69);
static_assert(offsetof(HostFunctionDescriptor, method) == 73);
static_assert(offsetof(HostFunctionDescriptor, flags) == 77);
static_assert(offsetof(HostFunctionDescriptor, nameLists) == 78);
static_assert(offsetof(HostFunctionDescriptor, nameListCount) == 82);
static_assert(offsetof(HostFunctionDescriptor, methodName) == 86);

static_assert(sizeof(ApiDescription) == 24);
static_assert(offsetof(ApiDescription, functionCount) == 4);
static_assert(offsetof(ApiDescription, types) == 8);
static_assert(offsetof(ApiDescription, typeCount) == 12);
static_assert(offsetof(ApiDescription, events) == 16);
static_assert(offsetof(ApiDescription, eventCount) == 20);
#endif

}  // namespace Ostrel
