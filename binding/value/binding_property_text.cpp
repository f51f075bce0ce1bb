#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "binding/value/binding_property.h"
#include "binding/value/internal/value_records.h"
#include "common/base64.h"

namespace Ostrel {

namespace {

template <typename Integer>
std::string DecimalText(Integer value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
    return std::string(buffer, end);
}

}  // namespace

std::string BindingProperty::ToString() const {
    switch (type_) {
        case BindingPropertyType::Bool:
            return payload_.boolean != 0 ? "true" : "false";
        case BindingPropertyType::Signed:
            return DecimalText(payload_.sint);
        case BindingPropertyType::Unsigned:
            return DecimalText(payload_.uint);
        case BindingPropertyType::Float: {
            // Six decimals, as "%f" prints them but with "." whatever the process's locale; the
            // largest double needs 316 characters.
            char buffer[400];
            const std::to_chars_result written = std::to_chars(
                buffer, buffer + sizeof(buffer), payload_.real, std::chars_format::fixed, 6);
            return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string();
        }
        case BindingPropertyType::String:
            return static_cast<const InternedString*>(payload_.record)->text;
        case BindingPropertyType::Blob: {
            auto* bytes = static_cast<const Internal::BlobRecord*>(payload_.record);
            // Blobs come from 32-bit sized sources (host records, readers), so the length fits.
            return Base64Encode(bytes->data(), static_cast<uint32_t>(bytes->size()));
        }
        case BindingPropertyType::Enum:
            // The number: names belong to the type registry, which sits above values.
            return DecimalText(static_cast<const Internal::EnumRecord*>(payload_.record)->value);
        default:
            return std::string();
    }
}

uint64_t BindingProperty::AsUInt64(uint64_t fallback) const {
    switch (type_) {
        case BindingPropertyType::Bool:
            return payload_.boolean;
        case BindingPropertyType::Signed:
        case BindingPropertyType::Unsigned:
            return payload_.uint;
        case BindingPropertyType::Float: {
            // Truncation is defined only inside [0, 2^64); negatives, NaN and the rest get the
            // default rather than an arbitrary number.
            double real = payload_.real;
            if (!(real >= 0.0 && real < 18446744073709551616.0)) {
                return fallback;
            }
            return static_cast<uint64_t>(real);
        }
        case BindingPropertyType::String:
            return std::strtoull(static_cast<const InternedString*>(payload_.record)->text.c_str(),
                                 nullptr, 0);
        case BindingPropertyType::Enum:
            return static_cast<uint64_t>(static_cast<int64_t>(
                static_cast<const Internal::EnumRecord*>(payload_.record)->value));
        default:
            return fallback;
    }
}

}  // namespace Ostrel
