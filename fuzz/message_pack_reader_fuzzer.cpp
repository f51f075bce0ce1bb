// Any bytes must decode to a value or to a clean error, with consumed inside the data, and the
// value must survive a copy and destruction.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "binding/codecs/message_pack_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t length = static_cast<uint32_t>(size);
    uint32_t consumed = 0;
    const Ostrel::BindingResult result = Ostrel::ReadMessagePack(consumed, data, length);
    if (consumed > length || (!result.IsOk() && result.GetErrorMessage().empty())) {
        std::abort();
    }
    const Ostrel::BindingResult copy = result;
    if (copy.value.GetType() != result.value.GetType()) {
        std::abort();
    }
    (void)Ostrel::LooksLikeMessagePack(data, length);
    return 0;
}
