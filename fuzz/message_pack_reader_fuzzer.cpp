/*
 * Feeds arbitrary bytes to the MessagePack reader and aborts when the shared result checks fail or
 * more bytes are reported consumed than were given.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "binding/codecs/message_pack_reader.h"
#include "fuzz/internal/check_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t length = static_cast<uint32_t>(size);
    uint32_t consumed = 0;
    Ostrel::Fuzz::CheckRead(Ostrel::ReadMessagePack(consumed, data, length));
    if (consumed > length) {
        std::abort();
    }
    (void)Ostrel::LooksLikeMessagePack(data, length);
    return 0;
}
