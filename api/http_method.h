#pragma once

#include <cstdint>

namespace Ostrel {

// The method codes that travel in host requests, exported function descriptors and function
// records. None in a function record accepts every method; Other stands for a method named by a
// separate text.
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
[[nodiscard]] const char* HttpMethodName(uint32_t code);
[[nodiscard]] inline const char* HttpMethodName(HttpMethod method) {
    return HttpMethodName(static_cast<uint32_t>(method));
}

// The codes 1 to 8 as they are; anything else is None.
[[nodiscard]] HttpMethod ToHttpMethod(uint32_t code);

}  // namespace Ostrel
