#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"
#include "common/base64.h"

namespace Ostrel::Fuzz {

// Whether a tree holds a NaN, which equals nothing, not even its own copy.
inline bool HoldsNaN(const BindingProperty& value) {
    if (value.GetType() == BindingPropertyType::Float) {
        return std::isnan(value.GetDouble());
    }
    for (size_t i = 0; value.IsCollection() && i < value.Size(); ++i) {
        if (HoldsNaN(value.GetElement(i))) {
            return true;
        }
    }
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        if (HoldsNaN(member->second)) {
            return true;
        }
    }
    return false;
}

// Whether `read` is what the JSON reader must give back for the JSON text of `written`: JSON has
// one kind of whole number at or above zero, no NaN or infinities (written as null) and no
// blobs (written as base64 strings); everything else comes back as it was.
inline bool SameThroughJson(const BindingProperty& written, const BindingProperty& read) {
    switch (written.GetType()) {
        case BindingPropertyType::Signed:
            return written.GetSigned() < 0
                       ? read.GetType() == BindingPropertyType::Signed &&
                             read.GetSigned() == written.GetSigned()
                       : read.GetType() == BindingPropertyType::Unsigned &&
                             read.GetUnsigned() == static_cast<uint64_t>(written.GetSigned());
        case BindingPropertyType::Float:
            if (!std::isfinite(written.GetDouble())) {
                return read.IsEmpty();
            }
            return read.GetType() == BindingPropertyType::Float &&
                   read.GetDouble() == written.GetDouble() &&
                   std::signbit(read.GetDouble()) == std::signbit(written.GetDouble());
        case BindingPropertyType::Blob: {
            const std::vector<uint8_t>& bytes = *written.GetBlob();
            return read.IsString() &&
                   read.GetString() ==
                       Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        case BindingPropertyType::Collection:
            if (!read.IsCollection() || read.Size() != written.Size()) {
                return false;
            }
            for (size_t i = 0; i < written.Size(); ++i) {
                if (!SameThroughJson(written.GetElement(i), read.GetElement(i))) {
                    return false;
                }
            }
            return true;
        case BindingPropertyType::Structure:
            if (!read.IsStructure() || read.Size() != written.Size()) {
                return false;
            }
            for (auto member = written.MemberBegin(); member != written.MemberEnd(); ++member) {
                const char* key = member->first->text.c_str();
                if (!read.HasMember(key) ||
                    !SameThroughJson(member->second, read.FindMember(key))) {
                    return false;
                }
            }
            return true;
        default:  // empty, bool, unsigned, string: alike in both
            return read == written;
    }
}

// What every reader owes any input: a value or a failure that says why; a value whose deep
// copy equals it and that survives the destruction of both trees; and, for readers whose values
// JSON can carry, a value that the JSON writer and reader give back unchanged.
inline void CheckRead(const BindingResult& result, bool throughJson = true) {
    if (!result.IsOk() && result.GetErrorMessage().empty()) {
        std::abort();
    }
    const BindingResult copy = result;
    if (copy.value.GetType() != result.value.GetType() ||
        (!HoldsNaN(result.value) && !(copy.value == result.value))) {
        std::abort();
    }
    if (!throughJson || !result.IsOk()) {
        return;
    }
    const BindingResult reread = ParseJson(ToJson(result.value, nullptr, nullptr));
    if (!reread.IsOk() || !SameThroughJson(result.value, reread.value)) {
        std::abort();
    }
}

}  // namespace Ostrel::Fuzz
