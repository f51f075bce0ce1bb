#pragma once

#include <cstdint>

namespace Ostrel::Internal {

// A peer may hand a streamed body over in short pieces, but one that keeps saying "more
// follows" while it sends nothing, or next to nothing, would keep the reader reading and
// yielding for ever: the ceiling on the body's size alone would take 67 million one-byte reads
// to trip. So reading gives up after kMaxEmptyStreamReads reads in a row that brought no byte,
// and once the reads outnumber kFreeStreamReads plus one per kMinStreamReadBytes of the body.
inline constexpr uint32_t kMaxEmptyStreamReads = 64;
inline constexpr uint64_t kFreeStreamReads = 256;
inline constexpr uint64_t kMinStreamReadBytes = 64;

// Whether a stream that took `reads` reads for `bytes` bytes, the last `emptyReads` of them
// bringing none, may be read once more.
[[nodiscard]] constexpr bool MayReadStreamAgain(uint64_t reads, uint64_t bytes,
                                                uint32_t emptyReads) {
    return emptyReads < kMaxEmptyStreamReads &&
           reads < kFreeStreamReads + bytes / kMinStreamReadBytes;
}

}  // namespace Ostrel::Internal
