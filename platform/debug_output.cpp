/*
 * Routes debug text to one process-wide sink, or to the system's debug output while the sink is
 * null.
 */
#include "platform/debug_output.h"

#include <atomic>

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform {
namespace {

struct SinkSlot {
    std::atomic<DebugOutputSink> sink{nullptr};
    std::atomic<void*> context{nullptr};
};

SinkSlot& Slot() {
    static SinkSlot slot;
    return slot;
}

}  // namespace

void OutputDebugText(const char* text) {
    SinkSlot& slot = Slot();
    if (DebugOutputSink sink = slot.sink.load(std::memory_order_acquire)) {
        sink(text, slot.context.load(std::memory_order_acquire));
        return;
    }
    Internal::WriteSystemDebugOutput(text);
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink, void* context) {
    SinkSlot& slot = Slot();
    // Stored before the sink, so a thread that sees the new sink also finds its context. Passing a
    // null sink brings the system output back.
    slot.context.store(context, std::memory_order_release);
    return slot.sink.exchange(sink, std::memory_order_acq_rel);
}

}  // namespace Ostrel::Platform
