#include "api/body_decoding.h"

#include <cstring>

#include "abi/host_boundary.h"
#include "api/call_result.h"
#include "binding/codecs/json_reader.h"
#include "binding/codecs/message_pack_reader.h"
#include "binding/codecs/yaml_reader.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"
#include "common/format.h"

namespace Ostrel {
namespace {

enum class BodyFormat { Unsupported, MessagePack, Json, Yaml };

// Only text is lower-cased, so prefix must be given in lower case. A text shorter than the prefix
// fails at its terminator, which differs from the prefix character there, so nothing beyond it is
// read.
bool StartsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != *prefix) {
            return false;
        }
    }
    return true;
}

BodyFormat BodyFormatOf(const char* contentType) {
    if (contentType == nullptr) {
        return BodyFormat::Unsupported;
    }
    static constexpr struct {
        const char* prefix;
        BodyFormat format;
    } kFormats[] = {
        {"application/x-msgpack", BodyFormat::MessagePack},
        {"application/json", BodyFormat::Json},
        {"application/vnd.api+json", BodyFormat::Json},
        {"application/x-yaml", BodyFormat::Yaml},
    };
    // Matching stops at the end of the prefix, so "Application/JSON; charset=utf-8" selects Json.
    for (const auto& entry : kFormats) {
        if (StartsWithIgnoringCase(contentType, entry.prefix)) {
            return entry.format;
        }
    }
    return BodyFormat::Unsupported;
}

const char* SkipSpaces(const char* text) {
    while (*text == ' ') {
        ++text;
    }
    return text;
}

const uint8_t* BytesOf(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Values are bounded by the memory layer's 32-bit sizes; a longer text cannot be a value.
uint32_t ClampedSize(size_t size) {
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

// A MessagePack value cut short inside an array or map reads as what came before the cut: as a
// request value that would be a different value, so it is refused.
BindingResult ReadWholeMessagePack(uint32_t& consumed, const uint8_t* data, uint32_t size,
                                   ZeroByteGuard& guard) {
    bool complete = false;
    BindingResult decoded = ReadMessagePack(consumed, complete, data, size, &guard);
    if (decoded.IsOk() && !complete) {
        decoded.SetError(
            Format("Incomplete MessagePack data at position %1: the data ends inside an open array "
                   "or map.",
                   consumed));
    }
    return decoded;
}

// A text the caller sent with a zero byte inside would reach the handler as another, shorter
// text: that refusal is the caller's fault, unlike the readers' other failures, which keep the
// binding failures' status 0.
void RefuseZeroByte(CallResult& result, const ZeroByteGuard& guard) {
    if (guard.tripped) {
        result.Response().status = 400;
    }
}

void TakeDecoded(CallResult& result, BindingProperty& target, BindingResult& decoded,
                 const ZeroByteGuard& guard, const char* failureFormat,
                 const BindingFunctionDescriptor* function, const std::string& name) {
    if (!decoded.IsOk()) {
        const std::string& functionName =
            function != nullptr ? function->name : BindingProperty::EmptyString();
        result.SetError(Format(failureFormat, name, functionName, decoded.GetErrorMessage()));
        RefuseZeroByte(result, guard);
        return;
    }
    target = std::move(decoded.value);
}

}  // namespace

// An empty or all-blank text stops at the terminator and is not JSON. A leading tab or newline
// also prevents recognition, since only spaces are skipped.
bool LooksLikeJson(const char* text) {
    const char first = *SkipSpaces(text);
    return first == '{' || first == '[';
}

bool LooksLikeYaml(const char* text) { return std::strncmp(SkipSpaces(text), "---", 3) == 0; }

void DeserializeParameter(CallResult& result, BindingProperty& target,
                          const BindingFunctionDescriptor* function, const std::string& name,
                          const std::string& value, bool sniff) {
    ZeroByteGuard guard;
    if (sniff && LooksLikeMessagePack(BytesOf(value), ClampedSize(value.size()))) {
        // Only the first value counts; an argument text may carry more after it.
        uint32_t consumed = 0;
        BindingResult decoded =
            ReadWholeMessagePack(consumed, BytesOf(value), ClampedSize(value.size()), guard);
        TakeDecoded(result, target, decoded, guard,
                    "Couldn't deserialize MessagePack value for parameter '%1' of '%2': %3",
                    function, name);
    } else if (sniff && LooksLikeJson(value.c_str())) {
        BindingResult decoded = ParseJson(value, &guard);
        TakeDecoded(result, target, decoded, guard,
                    "Couldn't deserialize JSON value for parameter '%1' of '%2': %3", function,
                    name);
    } else if (sniff && LooksLikeYaml(value.c_str())) {
        BindingResult decoded = ParseYaml(value, &guard);
        TakeDecoded(result, target, decoded, guard,
                    "Couldn't deserialize YAML value for parameter '%1' of '%2': %3", function,
                    name);
    } else {
        // A root that holds one text needs one record: the heap serves it without the size
        // classes and the page of the value pool a new tree lays out.
        target.UseHeapBlocks();
        target.SetString(value);
    }
}

void DecodeRequestBody(CallResult& result, BindingProperty& target, const HostRequest& request) {
    const BodyFormat format = BodyFormatOf(request.contentType);
    if (format == BodyFormat::Unsupported) {
        result.SetError("Unsupported body content type");
        return;
    }
    BindingResult decoded;
    ZeroByteGuard guard;
    if (format == BodyFormat::MessagePack) {
        uint32_t consumed = 0;
        decoded = ReadWholeMessagePack(consumed, request.body, request.bodyLength, guard);
        if (decoded.IsOk() && consumed < request.bodyLength) {
            result.SetError("Extra MessgePack data found in body");
            return;
        }
    } else {
        const char* text = reinterpret_cast<const char*>(request.body);
        const std::string body(text, strnlen(text, request.bodyLength));
        decoded = format == BodyFormat::Json ? ParseJson(body, &guard) : ParseYaml(body, &guard);
    }
    if (!decoded.IsOk()) {
        result.SetError(decoded.GetErrorMessage());
        RefuseZeroByte(result, guard);
        return;
    }
    target = std::move(decoded.value);
}

}  // namespace Ostrel
