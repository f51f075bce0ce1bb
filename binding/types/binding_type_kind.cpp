/*
 * Maps kind numbers to their names.
 */
#include "binding/types/binding_type_kind.h"

namespace Ostrel {

const char* BindingTypeName(uint32_t kind) {
    // Indexed by kind, so the order must follow BindingTypeKind: 19 gives "map", and 20 is past
    // the end.
    static constexpr const char* kNames[] = {
        "",       "bool",   "int8",   "uint8",  "int16",    "uint16", "int32",
        "uint32", "int64",  "uint64", "float",  "double",   "string", "object",
        "blob",   "vector", "enum",   "struct", "callback", "map",
    };
    return kind < sizeof(kNames) / sizeof(kNames[0]) ? kNames[kind] : "";
}

}  // namespace Ostrel
