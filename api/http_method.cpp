/*
 * Narrows a raw code to HttpMethod, checking the range before the cast.
 */
#include "api/http_method.h"

namespace Ostrel {

HttpMethod ToHttpMethod(uint32_t code) {
    return code >= 1 && code <= static_cast<uint32_t>(HttpMethod::Other)
               ? static_cast<HttpMethod>(code)
               : HttpMethod::None;
}

}  // namespace Ostrel
