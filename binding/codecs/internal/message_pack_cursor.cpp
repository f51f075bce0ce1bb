/*
 * Turns failed reads into error text on the shared result. Each specific failure formats a message
 * and returns Fail's false, so callers can fail and return in one statement. None of them moves
 * position_.
 */
#include "binding/codecs/internal/message_pack_cursor.h"

#include "binding/value/binding_property.h"
#include "common/format.h"
#include "common/nesting_limit.h"

namespace Ostrel::Internal {

bool MessagePackCursor::Fail(const std::string& message) {
    result_.SetError(message);
    return false;
}

// ReadField checks the size before advancing, so position_ is the field's first byte: a uint32_t
// with 3 bytes left is reported as 32-bit at that byte.
bool MessagePackCursor::FailTruncatedField(uint32_t bits) {
    return Fail(
        Format("Invalid MessagePack data. %1-bit integer value at position %2 is truncated.", bits,
               position_));
}

bool MessagePackCursor::FailTruncated(uint32_t length, MessagePackPayload payload) {
    // Take fails before advancing, so position_ is where the payload would start.
    if (payload == MessagePackPayload::kBlob) {
        return Fail(
            Format("Invalid MessagePack data. Raw bytes of size %1 at position %2 are truncated.",
                   length, position_));
    }
    return Fail(Format("Invalid MessagePack data. String of size %1 at position %2 is truncated.",
                       length, position_));
}

// The caller passes countPosition because position_ may already be past the count.
bool MessagePackCursor::FailTooDeep(uint32_t countPosition) {
    return Fail(Format("Invalid MessagePack data at position %1. %2.", countPosition,
                       kNestingLimitMessage));
}

bool MessagePackCursor::FailMapCount(uint32_t count, uint32_t countPosition) {
    return Fail(
        Format("Invalid MessagePack data. Map of %1 entries at position %2 does not fit in the "
               "data.",
               count, countPosition));
}

bool MessagePackCursor::FailArrayCount(uint32_t count, uint32_t countPosition) {
    return Fail(
        Format("Invalid MessagePack data. Array of %1 elements at position %2 exceeds the limit "
               "of %3 elements.",
               count, countPosition, BindingProperty::kMaxElementCount));
}

}  // namespace Ostrel::Internal
