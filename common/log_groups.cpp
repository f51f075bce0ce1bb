#include "common/log_groups.h"

#include <atomic>

#include "platform/static_lock.h"

namespace Ostrel {
namespace {

// Each entry is its three characters and a zero packed into one word, so readers that walk the
// table without a lock never see a half-written code. A zero word is an unregistered entry.
constexpr uint32_t PackCode(const char* code) {
    uint32_t word = 0;
    for (uint32_t i = 0; i < 3 && code[i] != '\0'; ++i) {
        word |= static_cast<uint32_t>(static_cast<unsigned char>(code[i])) << (8 * i);
    }
    return word;
}

constinit std::atomic<uint32_t> g_codes[kLogGroupCount] = {
    PackCode("DBG"), PackCode("GEN"), PackCode("XTR"), PackCode("PRF"),
    PackCode("MEM"), PackCode("DSK"), PackCode("NET"), PackCode("TST"),
};
constinit std::atomic<int32_t> g_lastUsed{7};
// Registration is rare; serialising it keeps two threads from storing one new code twice.
constinit Platform::StaticLock g_registerLock;

// Registered while the library loads, so it always holds bit 8.
[[maybe_unused]] const LogGroupMask g_locGroup = RegisterLogGroup("LOC");

}  // namespace

LogGroupMask RegisterLogGroup(const char* code) {
    if (code == nullptr || code[0] == '\0') {
        return 0;
    }
    uint32_t word = PackCode(code);
    Platform::StaticLockGuard guard(g_registerLock);
    int32_t last = g_lastUsed.load(std::memory_order_acquire);
    for (int32_t index = 0; index <= last; ++index) {
        if (g_codes[index].load(std::memory_order_acquire) == word) {
            return LogGroupMask{1} << index;
        }
    }
    if (last + 1 >= static_cast<int32_t>(kLogGroupCount)) {
        return 0;
    }
    int32_t index = last + 1;
    g_codes[index].store(word, std::memory_order_release);
    g_lastUsed.store(index, std::memory_order_release);
    return LogGroupMask{1} << index;
}

void GroupsToText(char* buffer, uint32_t size, LogGroupMask mask) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    uint32_t length = 0;
    auto put = [&](char c) {
        if (size - length >= 2) {
            buffer[length++] = c;
        }
    };
    bool first = true;
    for (uint32_t bit = 0; bit < kLogGroupCount && size - length >= 2; ++bit) {
        if ((mask & (LogGroupMask{1} << bit)) == 0) {
            continue;
        }
        if (!first) {
            put(';');
        }
        first = false;
        uint32_t word = g_codes[bit].load(std::memory_order_acquire);
        const char unregistered[] = "???";
        for (uint32_t i = 0; i < 3; ++i) {
            char c = word != 0 ? static_cast<char>((word >> (8 * i)) & 0xFF) : unregistered[i];
            if (c == '\0') {
                break;
            }
            put(c);
        }
    }
    buffer[length] = '\0';
}

}  // namespace Ostrel
