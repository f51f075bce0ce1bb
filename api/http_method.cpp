#include "api/http_method.h"

namespace Ostrel {

const char* HttpMethodName(uint32_t code) {
    static const char* const kNames[] = {"",        "DELETE", "GET",  "HEAD",
                                         "OPTIONS", "PATCH",  "POST", "PUT"};
    return code < sizeof(kNames) / sizeof(kNames[0]) ? kNames[code] : "";
}

HttpMethod ToHttpMethod(uint32_t code) {
    return code >= 1 && code <= static_cast<uint32_t>(HttpMethod::Other)
               ? static_cast<HttpMethod>(code)
               : HttpMethod::None;
}

}  // namespace Ostrel
