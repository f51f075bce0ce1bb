#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "binding/value/binding_result.h"
#include "common/hash.h"

namespace Ostrel::Internal {

// What a truncated payload is reported as.
enum class MessagePackPayload : uint8_t { kString, kBlob };

// The MessagePack reader's position in its data and its result, with the field and length
// decoding and the failures. Each read either advances past what it decoded or fails the
// result and returns false (null for payloads).
class MessagePackCursor {
protected:
    MessagePackCursor(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    uint64_t Remaining() const { return size_ - position_; }

    // Big-endian field of sizeof(T) bytes at the position; fails with the truncation message.
    // Inlined: the number paths are a few instructions around it.
    template <typename T>
    [[gnu::always_inline]] inline bool ReadField(T& out);
    // A length or count field of 1, 2 or 4 bytes.
    template <typename Field>
    bool ReadWidened(uint32_t& out) {
        Field field = 0;
        if (!ReadField(field)) {
            return false;
        }
        out = field;
        return true;
    }
    bool ReadLength(uint8_t width, uint32_t& length) {
        if (width == 1) {
            return ReadWidened<uint8_t>(length);
        }
        if (width == 2) {
            return ReadWidened<uint16_t>(length);
        }
        return ReadField(length);
    }
    // The length field of a str 8, 16 or 32 (type 0xD9-0xDB).
    bool ReadTextLength(uint8_t type, uint32_t& length) {
        return ReadLength(static_cast<uint8_t>(1u << (type - 0xD9)), length);
    }
    // Start of `length` payload bytes, or null (and the result failed) when they are not there.
    const uint8_t* Take(uint32_t length, MessagePackPayload payload) {
        if (length > Remaining()) [[unlikely]] {
            FailTruncated(length, payload);
            return nullptr;
        }
        const uint8_t* start = data_ + position_;
        position_ += length;
        return start;
    }

    // Failures are rare: kept out of line, so the paths that read valid data stay short. Each
    // returns false for its caller to pass on.
    [[gnu::cold, gnu::noinline]] bool Fail(const std::string& message);
    [[gnu::cold, gnu::noinline]] bool FailTruncatedField(uint32_t bits);
    [[gnu::cold, gnu::noinline]] bool FailTruncated(uint32_t length, MessagePackPayload payload);
    [[gnu::cold, gnu::noinline]] bool FailTooDeep(uint32_t countPosition);
    [[gnu::cold, gnu::noinline]] bool FailMapCount(uint32_t count, uint32_t countPosition);
    [[gnu::cold, gnu::noinline]] bool FailArrayCount(uint32_t count, uint32_t countPosition);

    const uint8_t* data_;
    uint32_t size_;
    uint32_t position_ = 0;
    BindingResult result_;
};

template <typename T>
bool MessagePackCursor::ReadField(T& out) {
    constexpr uint32_t kBytes = sizeof(T);
    if (kBytes > Remaining()) [[unlikely]] {
        return FailTruncatedField(kBytes * 8);
    }
    if constexpr (kBytes == 1) {
        std::memcpy(&out, data_ + position_, 1);
    } else {
        // Bytes go through an unsigned word of the same size, then byte-swapped from big-endian.
        using Word = std::conditional_t<kBytes == 2, uint16_t,
                                        std::conditional_t<kBytes == 4, uint32_t, uint64_t>>;
        Word word;
        std::memcpy(&word, data_ + position_, kBytes);
        if constexpr (kBytes == 2) {
            word = ByteSwap16(word);
        } else if constexpr (kBytes == 4) {
            word = ByteSwap32(word);
        } else {
            word = ByteSwap64(word);
        }
        std::memcpy(&out, &word, kBytes);
    }
    position_ += kBytes;
    return true;
}

}  // namespace Ostrel::Internal
