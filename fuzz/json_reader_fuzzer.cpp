// Any text must parse to a value or to a clean error, and the value must survive a copy and
// destruction.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "binding/codecs/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Ostrel::BindingResult result = Ostrel::ParseJson(text);
    if (!result.IsOk() && result.GetErrorMessage().empty()) {
        std::abort();
    }
    const Ostrel::BindingResult copy = result;
    if (copy.value.GetType() != result.value.GetType()) {
        std::abort();
    }
    return 0;
}
