// The base64 decoders and the web token decoder take any text without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/base64.h"
#include "common/json_web_token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Every four characters of the alphabet give at most three bytes.
    if (Ostrel::Base64Decode(text).size() > (size / 4 + 1) * 3 ||
        Ostrel::Base64UrlDecode(text).size() > (size / 4 + 1) * 3) {
        std::abort();
    }
    Ostrel::JsonWebToken token(text);
    (void)token.GetClaims();
    if (!token.IsDecoded()) {
        std::abort();
    }
    return 0;
}
