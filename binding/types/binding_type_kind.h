#pragma once

#include <cstdint>

namespace Ostrel {

// The kinds a type reference can name. The numbers are part of the exported API description.
enum class BindingTypeKind : uint32_t {
    None = 0,
    Bool = 1,
    Int8 = 2,
    UInt8 = 3,
    Int16 = 4,
    UInt16 = 5,
    Int32 = 6,
    UInt32 = 7,
    Int64 = 8,
    UInt64 = 9,
    Float = 10,
    Double = 11,
    String = 12,
    Object = 13,  // a native BindingProperty member, copied whole
    Blob = 14,
    Vector = 15,
    Enum = 16,
    Struct = 17,
    Callback = 18,
    Map = 19,  // string keys
};

// "bool", "int8", ... "map"; "" for any number outside 1 to 19.
[[nodiscard]] const char* BindingTypeName(uint32_t kind);
[[nodiscard]] inline const char* BindingTypeName(BindingTypeKind kind) {
    return BindingTypeName(static_cast<uint32_t>(kind));
}

}  // namespace Ostrel
