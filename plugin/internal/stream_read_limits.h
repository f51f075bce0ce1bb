#pragma once

#include <chrono>
#include <cstdint>

#include "plugin/steady_clock.h"

namespace Ostrel::Internal {

// A peer may hand a streamed body over slowly and in short pieces, but one that keeps saying
// "more follows" while it sends nothing, or next to nothing, would keep the reader reading and
// yielding for ever: the ceiling on the body's size alone would take 67 million one-byte reads
// to trip. A count of reads cannot tell such a peer from an honest one that stalls (a host whose
// yield returns at once turns a short stall into thousands of empty reads), and time cannot tell
// it from one that sends a byte a read as fast as it is asked, so the reader bounds both:
// - the reads that bring bytes may outnumber one per kMinStreamPieceBytes of the body by at most
//   kFreeStreamReads: pieces that average that size are never refused below the ceiling, and a
//   byte a read is given up after 293 reads;
// - the body must grow by kMinStreamPieceBytes within every kMaxStreamStall, however many reads
//   that stretch takes, so neither silence nor a trickle keeps it reading longer.
inline constexpr uint64_t kMinStreamPieceBytes = 8;
inline constexpr uint64_t kFreeStreamReads = 256;
inline constexpr SteadyClock::duration kMaxStreamStall = std::chrono::seconds(30);

// A stream after a read that said more follows. The stretch is the time since the body last grew
// by kMinStreamPieceBytes, or since reading began.
struct StreamReadProgress {
    uint64_t pieces = 0;  // reads that brought at least one byte
    uint64_t bytes = 0;   // the body so far
    uint64_t stretchBytes = 0;
    SteadyClock::duration stretchTime{};
};

// Whether a read with this outcome grew the body enough to start a new stretch.
[[nodiscard]] constexpr bool EndsStreamStretch(const StreamReadProgress& progress) {
    return progress.stretchBytes >= kMinStreamPieceBytes;
}

// Whether the stream may be read once more.
[[nodiscard]] constexpr bool MayReadStreamAgain(const StreamReadProgress& progress) {
    return progress.pieces <= kFreeStreamReads + progress.bytes / kMinStreamPieceBytes &&
           (EndsStreamStretch(progress) || progress.stretchTime < kMaxStreamStall);
}

}  // namespace Ostrel::Internal
