#pragma once

// Every record the host and the plugin exchange, and the plain functions they call each other
// through. Nothing here depends on the rest of the tree: the plugin and the simulated host both
// include this header, and the helpers that build or read the records live with their users
// (binding/bridge/host_value.h, binding/description/registry_export.h, the router and the plugin
// runtime).
//
// Layout, stated once for the whole header:
// - Every record is packed (no padding anywhere) and little-endian. The fields are native, so a
//   build for a little-endian target produces the host's byte order without conversion.
// - Pointers are native. The real target is 32-bit, where a pointer is 4 bytes; the 32-bit build
//   asserts every offset the host relies on. The 64-bit build (tests, the simulated host) keeps
//   the same fields with 8-byte pointers and asserts that layout too, so a change to any record
//   fails to compile in both.
// - Counts, lengths, kinds and handles are u32; every callback is a plain function of the
//   platform's default C calling convention. No exception ever crosses a callback.
//
// Ownership is stated at each record and field: "owned by X" means X allocates and releases it;
// the other side only reads.

#include <cstddef>
#include <cstdint>

namespace Ostrel {

struct HostApi;
struct HostValue;
struct HostStructureEntry;
struct HostRequest;
struct HostResponse;
struct HostEvent;
struct HostServices;
struct PluginRegistration;
struct PluginEntryTable;
struct PluginMemoryStats;

// ---------------------------------------------------------------------------------------------
// Callbacks

// The host calls it for each delivered event; the event carries the subscriber's context.
using HostEventCallback = void (*)(HostEvent* event);
// The host calls it once with the context given at scheduling.
using HostTaskCallback = void (*)(void* context);
// The host's stream reader: fills buffer with up to *count bytes, stores the count read and
// whether more data follows.
using HostStreamRead = bool (*)(void* stream, void* buffer, uint32_t* count, uint8_t* more);
using HostStreamRelease = void (*)(void* stream);
// Set by the party that filled a response; the party that asked calls it once when done.
using HostResponseCleanup = void (*)(HostResponse* response);
// The callback exported for every API function.
using HostFunctionCallback = void (*)(HostResponse* response, const HostRequest* request);

// The plugin's entry functions; plugin is the object written into PluginRegistration.
// InitializePlugin answers in one byte; the plugin keeps services and only reads it.
using PluginInitializeFunction = bool (*)(void* plugin, HostServices* services);
using PluginShutdownFunction = void (*)(void* plugin);
using PluginMemoryStatsFunction = void (*)(void* plugin, PluginMemoryStats* out);

// The library's one export: builds the plugin and registers it into the host's record.
using PluginLoader = void (*)(PluginRegistration* registration);

// ---------------------------------------------------------------------------------------------
// Codes

// The method word of HostRequest and HostFunctionDescriptor. None, in a descriptor, accepts every
// method; Other is named by the record's methodName text. The words stay u32 in the records: the
// other side may send any number, and the receiver decides what an unknown one means.
enum class HttpMethod : uint32_t {
    None = 0,
    Delete = 1,
    Get = 2,
    Head = 3,
    Options = 4,
    Patch = 5,
    Post = 6,
    Put = 7,
    Other = 8,
};

// "DELETE" .. "PUT" for the codes 1 to 7; "" for every other code, None and Other included.
[[nodiscard]] constexpr const char* HttpMethodName(uint32_t code) {
    constexpr const char* kNames[] = {"",        "DELETE", "GET",  "HEAD",
                                      "OPTIONS", "PATCH",  "POST", "PUT"};
    return code < sizeof(kNames) / sizeof(kNames[0]) ? kNames[code] : "";
}
[[nodiscard]] constexpr const char* HttpMethodName(HttpMethod method) {
    return HttpMethodName(static_cast<uint32_t>(method));
}

// What happened to a resource, in the eventType member of every resource event either side
// publishes. The member carries the name; a reader also takes the number.
enum class PluginResourceEventType : int32_t {
    Create = 0,
    Update = 1,
    Delete = 2,
};

// "Create", "Update", "Delete"; "" for a number outside the three.
[[nodiscard]] constexpr const char* PluginResourceEventTypeName(PluginResourceEventType type) {
    constexpr const char* kNames[] = {"Create", "Update", "Delete"};
    const auto index = static_cast<uint32_t>(type);
    return index < sizeof(kNames) / sizeof(kNames[0]) ? kNames[index] : "";
}

// ---------------------------------------------------------------------------------------------
// Values

// The kind word of a HostValue, and which payload member it selects.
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

#pragma pack(push, 1)

// Values cross the boundary as tagged HostValue records, readable by both sides without sharing
// a class. Ownership:
// - A record owns what its kind says: owned texts and blobs (6, 8), and always the element
//   array of a collection (9) and the entry array of a structure (10), recursively. Structure
//   entries own their key only when ownsKey is 1. Borrowed texts and blobs (5, 7) belong to
//   whoever made the record.
// - Everything a record owns comes from, and returns to, the memory layer of the side that made
//   it; records the plugin makes are released by the plugin. Records the other side passes in
//   are only read, and whatever is kept is copied.

struct HostText {
    const char* text;  // owned as the value's kind says
    uint32_t length;   // without the terminator
};

struct HostBytes {
    const uint8_t* bytes;  // owned as the value's kind says
    uint32_t count;
};

struct HostValueArray {
    HostValue* items;  // owned by the value
    uint32_t count;
};

struct HostEntryArray {
    HostStructureEntry* entries;  // owned by the value
    uint32_t count;
};

struct HostValue {
    uint32_t kind;  // HostValueKind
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

struct HostStructureEntry {
    const char* key;  // owned by the entry when ownsKey is 1, else borrowed
    HostValue value;  // owned by the entry
    uint8_t ownsKey;
};

struct HostValueResult {
    HostValue value;  // owned by the result; empty when failed
    char* error;      // owned copy of the message, null when none
    uint8_t failed;
};

// ---------------------------------------------------------------------------------------------
// The host's table and the record that hands it over

// Owned by the host and read-only for the plugin, which keeps the HostServices pointer for its
// whole life. Every slot takes the table's own address first. Results the plugin does not read
// are declared as the host's i32 status.
struct HostApi {
    // A synchronous request to another plugin's endpoint; the host fills the response.
    void (*Request)(HostApi* self, HostResponse* out, const HostRequest* request);
    // Meaningful only to the host; nothing in the plugin calls it.
    int32_t (*HostFunction1)(HostApi* self, uint32_t first, uint32_t second);
    // The host takes what it needs before returning; the event stays the caller's.
    int32_t (*PublishEvent)(HostApi* self, const HostEvent* event);
    int32_t (*SubscribeEvent)(HostApi* self, const char* eventName, uint32_t clientHandle,
                              HostEventCallback callback, void* context, uint32_t flags);
    int32_t (*UnsubscribeEvent)(HostApi* self, const char* eventName, uint32_t clientHandle);
    uint64_t (*ScheduleCallback)(HostApi* self, const char* label, HostTaskCallback callback,
                                 void* context, double delaySeconds, uint32_t reserved);
    // Runs other pending host work on the calling thread, then returns.
    int32_t (*Yield)(HostApi* self);
    // Opens a wait closed by EndWait.
    void (*BeginWait)(HostApi* self, const char* label, uint32_t reserved);
    int32_t (*EndWait)(HostApi* self);
    // One log line at a LogLevel.
    int32_t (*Log)(HostApi* self, int32_t level, const char* text);
};

// Owned by the host.
struct HostServices {
    HostApi* hostApi;       // owned by the host
    uint32_t clientHandle;  // passed back with every subscription and request
};

// ---------------------------------------------------------------------------------------------
// Requests and responses of API calls

// An explicit argument: a null name is a positional argument.
struct HostArgumentEntry {
    const char* name;  // owned by the request's sender
    HostValue value;   // owned by the request's sender
};

struct HostHeaderEntry {
    const char* name;   // owned by the record's maker
    const char* value;  // owned by the record's maker
};

// Owned by whoever sends it, with everything it points to. The receiver only reads it and copies
// whatever it keeps; a request the plugin sends stays the plugin's until the host's Request call
// returns.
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

// Everything a response holds (result, texts, header array, stream) belongs to the party that
// filled it, which also sets cleanup; the party that asked calls cleanup once when done. A
// response the plugin fills takes all of it from its memory layer, except an empty content type,
// which is one shared text, and never holds a stream.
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

// ---------------------------------------------------------------------------------------------
// Events

// An event published or delivered through the host. A published event, its name and its payload
// stay the publisher's; the host copies what it keeps during PublishEvent. A delivered event is
// the host's and only read by the subscriber, which copies what it keeps.
struct HostEvent {
    const char* eventName;  // zero-terminated
    HostValue payload;
    uint32_t word;  // the host's; written as 0 by the plugin, never read by it
    // On delivery, the context given with the subscription; 0 when the plugin publishes.
    void* context;
};

// ---------------------------------------------------------------------------------------------
// The API export
//
// Every array below belongs to the plugin's router, stays in place and unchanged from the export
// until the router is destroyed, and is only read by the host; so does every text, context and
// array the entries reach (texts point into the registry's descriptors). Every entry's first word
// points to the next entry of its array (null in the last); the entries of one array are also
// contiguous.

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
    void* context;      // the function's call context, filled in by the API export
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

// The registry's arrays without the router's additions.
struct HostApiArrays {
    HostFunctionEntry* functions;
    uint32_t functionCount;
    HostTypeEntry* types;
    uint32_t typeCount;
    HostEventEntry* events;
    uint32_t eventCount;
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

// ---------------------------------------------------------------------------------------------
// Registration and the plugin's entry table

// The record the host passes to the loader. The three version words come in as the host's
// plugin API version and go out as the plugin's. The out words are written only when
// registration succeeds and stay valid until the host calls shutdown; everything they point to
// is owned by the plugin object.
struct PluginRegistration {
    uint32_t majorVersion;           // in, then out
    uint32_t minorVersion;           // in, then out
    uint32_t patchVersion;           // in, then out
    PluginEntryTable* entryTable;    // out; lives inside the plugin object
    void* plugin;                    // out; passed back first to every entry function
    const char* shortName;           // out; zero-terminated
    ApiDescription* apiDescription;  // out; lives inside the plugin object
};

// The plugin's functions for the host; a member of the plugin object.
struct PluginEntryTable {
    PluginInitializeFunction InitializePlugin;
    // Stops and destroys the plugin object.
    PluginShutdownFunction ShutdownPlugin;
    PluginMemoryStatsFunction GetPluginMemoryStats;
};

// Owned by the host, written by the plugin: its allocation counters, in this order.
struct PluginMemoryStats {
    uint64_t peakBytes;  // bytes in use at the peak
    uint64_t peakCount;  // live allocations when the byte peak was reached
    uint64_t bytesAllocated;
    uint64_t allocations;
    uint64_t bytesFreed;
    uint64_t frees;
    uint64_t reserved;  // written as 0
};

#pragma pack(pop)

// ---------------------------------------------------------------------------------------------
// Layout checks. Any change to a record must change both tables.

static_assert(sizeof(bool) == 1, "InitializePlugin and HostStreamRead answer in one byte");
static_assert(sizeof(double) == 8);

#if UINTPTR_MAX == 0xFFFFFFFFu

static_assert(sizeof(HostText) == 8);
static_assert(offsetof(HostText, length) == 4);
static_assert(sizeof(HostBytes) == 8);
static_assert(offsetof(HostBytes, count) == 4);
static_assert(sizeof(HostValueArray) == 8);
static_assert(offsetof(HostValueArray, count) == 4);
static_assert(sizeof(HostEntryArray) == 8);
static_assert(offsetof(HostEntryArray, count) == 4);
static_assert(sizeof(HostValue) == 12);
static_assert(offsetof(HostValue, payload) == 4);
static_assert(sizeof(HostStructureEntry) == 17);
static_assert(offsetof(HostStructureEntry, value) == 4);
static_assert(offsetof(HostStructureEntry, ownsKey) == 16);
static_assert(sizeof(HostValueResult) == 17);
static_assert(offsetof(HostValueResult, error) == 12);
static_assert(offsetof(HostValueResult, failed) == 16);

static_assert(offsetof(HostApi, Request) == 0);
static_assert(offsetof(HostApi, HostFunction1) == 4);
static_assert(offsetof(HostApi, PublishEvent) == 8);
static_assert(offsetof(HostApi, SubscribeEvent) == 12);
static_assert(offsetof(HostApi, UnsubscribeEvent) == 16);
static_assert(offsetof(HostApi, ScheduleCallback) == 20);
static_assert(offsetof(HostApi, Yield) == 24);
static_assert(offsetof(HostApi, BeginWait) == 28);
static_assert(offsetof(HostApi, EndWait) == 32);
static_assert(offsetof(HostApi, Log) == 36);
static_assert(sizeof(HostApi) == 40);
static_assert(offsetof(HostServices, hostApi) == 0);
static_assert(offsetof(HostServices, clientHandle) == 4);
static_assert(sizeof(HostServices) == 8);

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

static_assert(sizeof(HostEvent) == 24);
static_assert(offsetof(HostEvent, eventName) == 0);
static_assert(offsetof(HostEvent, payload) == 4);
static_assert(offsetof(HostEvent, word) == 16);
static_assert(offsetof(HostEvent, context) == 20);

static_assert(sizeof(HostParameterEntry) == 25);
static_assert(offsetof(HostParameterEntry, name) == 4);
static_assert(offsetof(HostParameterEntry, description) == 8);
static_assert(offsetof(HostParameterEntry, kind) == 12);
static_assert(offsetof(HostParameterEntry, elementKind) == 16);
static_assert(offsetof(HostParameterEntry, typeName) == 20);
static_assert(offsetof(HostParameterEntry, optional) == 24);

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

static_assert(sizeof(PluginRegistration) == 28);
static_assert(offsetof(PluginRegistration, minorVersion) == 4);
static_assert(offsetof(PluginRegistration, patchVersion) == 8);
static_assert(offsetof(PluginRegistration, entryTable) == 12);
static_assert(offsetof(PluginRegistration, plugin) == 16);
static_assert(offsetof(PluginRegistration, shortName) == 20);
static_assert(offsetof(PluginRegistration, apiDescription) == 24);

static_assert(sizeof(PluginEntryTable) == 12);
static_assert(offsetof(PluginEntryTable, InitializePlugin) == 0);
static_assert(offsetof(PluginEntryTable, ShutdownPlugin) == 4);
static_assert(offsetof(PluginEntryTable, GetPluginMemoryStats) == 8);

#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu

static_assert(sizeof(HostText) == 12);
static_assert(offsetof(HostText, length) == 8);
static_assert(sizeof(HostBytes) == 12);
static_assert(offsetof(HostBytes, count) == 8);
static_assert(sizeof(HostValueArray) == 12);
static_assert(offsetof(HostValueArray, count) == 8);
static_assert(sizeof(HostEntryArray) == 12);
static_assert(offsetof(HostEntryArray, count) == 8);
static_assert(sizeof(HostValue) == 16);
static_assert(offsetof(HostValue, payload) == 4);
static_assert(sizeof(HostStructureEntry) == 25);
static_assert(offsetof(HostStructureEntry, value) == 8);
static_assert(offsetof(HostStructureEntry, ownsKey) == 24);
static_assert(sizeof(HostValueResult) == 25);
static_assert(offsetof(HostValueResult, error) == 16);
static_assert(offsetof(HostValueResult, failed) == 24);

static_assert(offsetof(HostApi, Request) == 0);
static_assert(offsetof(HostApi, HostFunction1) == 8);
static_assert(offsetof(HostApi, PublishEvent) == 16);
static_assert(offsetof(HostApi, SubscribeEvent) == 24);
static_assert(offsetof(HostApi, UnsubscribeEvent) == 32);
static_assert(offsetof(HostApi, ScheduleCallback) == 40);
static_assert(offsetof(HostApi, Yield) == 48);
static_assert(offsetof(HostApi, BeginWait) == 56);
static_assert(offsetof(HostApi, EndWait) == 64);
static_assert(offsetof(HostApi, Log) == 72);
static_assert(sizeof(HostApi) == 80);
static_assert(offsetof(HostServices, hostApi) == 0);
static_assert(offsetof(HostServices, clientHandle) == 8);
static_assert(sizeof(HostServices) == 12);

static_assert(sizeof(HostArgumentEntry) == 24);
static_assert(offsetof(HostArgumentEntry, value) == 8);
static_assert(sizeof(HostHeaderEntry) == 16);
static_assert(offsetof(HostHeaderEntry, value) == 8);

static_assert(sizeof(HostRequest) == 76);
static_assert(offsetof(HostRequest, method) == 0);
static_assert(offsetof(HostRequest, url) == 4);
static_assert(offsetof(HostRequest, arguments) == 12);
static_assert(offsetof(HostRequest, argumentCount) == 20);
static_assert(offsetof(HostRequest, context) == 24);
static_assert(offsetof(HostRequest, headers) == 32);
static_assert(offsetof(HostRequest, headerCount) == 40);
static_assert(offsetof(HostRequest, contentType) == 44);
static_assert(offsetof(HostRequest, body) == 52);
static_assert(offsetof(HostRequest, bodyLength) == 60);
static_assert(offsetof(HostRequest, clientHandle) == 64);
static_assert(offsetof(HostRequest, methodName) == 68);

static_assert(sizeof(HostResponse) == 94);
static_assert(offsetof(HostResponse, result) == 0);
static_assert(offsetof(HostResponse, flag) == 25);
static_assert(offsetof(HostResponse, mode) == 26);
static_assert(offsetof(HostResponse, status) == 30);
static_assert(offsetof(HostResponse, contentType) == 34);
static_assert(offsetof(HostResponse, headers) == 42);
static_assert(offsetof(HostResponse, headerCount) == 50);
static_assert(offsetof(HostResponse, read) == 54);
static_assert(offsetof(HostResponse, release) == 62);
static_assert(offsetof(HostResponse, streamLength) == 70);
static_assert(offsetof(HostResponse, stream) == 78);
static_assert(offsetof(HostResponse, cleanup) == 86);

static_assert(sizeof(HostEvent) == 36);
static_assert(offsetof(HostEvent, eventName) == 0);
static_assert(offsetof(HostEvent, payload) == 8);
static_assert(offsetof(HostEvent, word) == 24);
static_assert(offsetof(HostEvent, context) == 28);

static_assert(sizeof(HostParameterEntry) == 41);
static_assert(offsetof(HostParameterEntry, name) == 8);
static_assert(offsetof(HostParameterEntry, description) == 16);
static_assert(offsetof(HostParameterEntry, kind) == 24);
static_assert(offsetof(HostParameterEntry, elementKind) == 28);
static_assert(offsetof(HostParameterEntry, typeName) == 32);
static_assert(offsetof(HostParameterEntry, optional) == 40);

static_assert(sizeof(HostFunctionEntry) == 101);
static_assert(offsetof(HostFunctionEntry, reserved) == 8);
static_assert(offsetof(HostFunctionEntry, context) == 12);
static_assert(offsetof(HostFunctionEntry, name) == 20);
static_assert(offsetof(HostFunctionEntry, nameSpace) == 28);
static_assert(offsetof(HostFunctionEntry, parameters) == 36);
static_assert(offsetof(HostFunctionEntry, parameterCount) == 44);
static_assert(offsetof(HostFunctionEntry, resultKind) == 48);
static_assert(offsetof(HostFunctionEntry, resultElementKind) == 52);
static_assert(offsetof(HostFunctionEntry, resultTypeName) == 56);
static_assert(offsetof(HostFunctionEntry, description) == 64);
static_assert(offsetof(HostFunctionEntry, help) == 72);
static_assert(offsetof(HostFunctionEntry, threadSafe) == 80);
static_assert(offsetof(HostFunctionEntry, asyncTypeName) == 81);
static_assert(offsetof(HostFunctionEntry, tags) == 89);
static_assert(offsetof(HostFunctionEntry, tagCount) == 97);

static_assert(sizeof(HostFieldEntry) == 45);
static_assert(offsetof(HostFieldEntry, name) == 8);
static_assert(offsetof(HostFieldEntry, description) == 16);
static_assert(offsetof(HostFieldEntry, nativeOffset) == 24);
static_assert(offsetof(HostFieldEntry, kind) == 28);
static_assert(offsetof(HostFieldEntry, elementKind) == 32);
static_assert(offsetof(HostFieldEntry, typeName) == 36);
static_assert(offsetof(HostFieldEntry, optional) == 44);

static_assert(sizeof(HostEnumValueEntry) == 28);
static_assert(offsetof(HostEnumValueEntry, name) == 8);
static_assert(offsetof(HostEnumValueEntry, description) == 16);
static_assert(offsetof(HostEnumValueEntry, value) == 24);

static_assert(sizeof(HostTypeEntry) == 68);
static_assert(offsetof(HostTypeEntry, name) == 8);
static_assert(offsetof(HostTypeEntry, nameSpace) == 16);
static_assert(offsetof(HostTypeEntry, nativeSize) == 24);
static_assert(offsetof(HostTypeEntry, description) == 28);
static_assert(offsetof(HostTypeEntry, tags) == 36);
static_assert(offsetof(HostTypeEntry, tagCount) == 44);
static_assert(offsetof(HostTypeEntry, fields) == 48);
static_assert(offsetof(HostTypeEntry, enumValues) == 56);
static_assert(offsetof(HostTypeEntry, count) == 64);

static_assert(sizeof(HostEventEntry) == 52);
static_assert(offsetof(HostEventEntry, name) == 8);
static_assert(offsetof(HostEventEntry, nameSpace) == 16);
static_assert(offsetof(HostEventEntry, payloadTypeName) == 24);
static_assert(offsetof(HostEventEntry, description) == 32);
static_assert(offsetof(HostEventEntry, tags) == 40);
static_assert(offsetof(HostEventEntry, tagCount) == 48);

static_assert(sizeof(HostApiArrays) == 36);
static_assert(offsetof(HostApiArrays, functionCount) == 8);
static_assert(offsetof(HostApiArrays, types) == 12);
static_assert(offsetof(HostApiArrays, typeCount) == 20);
static_assert(offsetof(HostApiArrays, events) == 24);
static_assert(offsetof(HostApiArrays, eventCount) == 32);

static_assert(sizeof(HostArgumentLocationEntry) == 12);
static_assert(offsetof(HostArgumentLocationEntry, location) == 8);
static_assert(sizeof(HostNameListEntry) == 20);
static_assert(offsetof(HostNameListEntry, names) == 8);
static_assert(offsetof(HostNameListEntry, count) == 16);

static_assert(sizeof(HostFunctionDescriptor) == 150);
static_assert(offsetof(HostFunctionDescriptor, entry) == 0);
static_assert(offsetof(HostFunctionDescriptor, callback) == 101);
static_assert(offsetof(HostFunctionDescriptor, locations) == 109);
static_assert(offsetof(HostFunctionDescriptor, urlTemplate) == 117);
static_assert(offsetof(HostFunctionDescriptor, method) == 125);
static_assert(offsetof(HostFunctionDescriptor, flags) == 129);
static_assert(offsetof(HostFunctionDescriptor, nameLists) == 130);
static_assert(offsetof(HostFunctionDescriptor, nameListCount) == 138);
static_assert(offsetof(HostFunctionDescriptor, methodName) == 142);

static_assert(sizeof(ApiDescription) == 36);
static_assert(offsetof(ApiDescription, functionCount) == 8);
static_assert(offsetof(ApiDescription, types) == 12);
static_assert(offsetof(ApiDescription, typeCount) == 20);
static_assert(offsetof(ApiDescription, events) == 24);
static_assert(offsetof(ApiDescription, eventCount) == 32);

static_assert(sizeof(PluginRegistration) == 44);
static_assert(offsetof(PluginRegistration, minorVersion) == 4);
static_assert(offsetof(PluginRegistration, patchVersion) == 8);
static_assert(offsetof(PluginRegistration, entryTable) == 12);
static_assert(offsetof(PluginRegistration, plugin) == 20);
static_assert(offsetof(PluginRegistration, shortName) == 28);
static_assert(offsetof(PluginRegistration, apiDescription) == 36);

static_assert(sizeof(PluginEntryTable) == 24);
static_assert(offsetof(PluginEntryTable, InitializePlugin) == 0);
static_assert(offsetof(PluginEntryTable, ShutdownPlugin) == 8);
static_assert(offsetof(PluginEntryTable, GetPluginMemoryStats) == 16);

#else
#error "The host-boundary records are laid out for 4- and 8-byte pointers only"
#endif

// The same in every build: no pointers.
static_assert(sizeof(HttpMethod) == 4);
static_assert(sizeof(PluginResourceEventType) == 4);
static_assert(sizeof(PluginMemoryStats) == 56);
static_assert(offsetof(PluginMemoryStats, peakCount) == 8);
static_assert(offsetof(PluginMemoryStats, bytesAllocated) == 16);
static_assert(offsetof(PluginMemoryStats, allocations) == 24);
static_assert(offsetof(PluginMemoryStats, bytesFreed) == 32);
static_assert(offsetof(PluginMemoryStats, frees) == 40);
static_assert(offsetof(PluginMemoryStats, reserved) == 48);

}  // namespace Ostrel
