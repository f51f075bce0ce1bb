#pragma once

// A heap that refuses one chosen request and counts the blocks it has out, installed through the
// memory layer's hooks only around the code under test:
//   RefusingHeap::Install(n); ...; RefusingHeap::Get().live; InstallAllocationCounters();
// A sweep runs the code once with n = 0 (refusing nothing) to learn how many requests it makes,
// then once refusing each of them.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/memory.h"

namespace Ostrel::Testing {

struct RefusingHeap {
    uint32_t refuseAt = 0;  // 1-based; 0 refuses nothing
    uint32_t requests = 0;
    int64_t live = 0;

    static RefusingHeap& Get() {
        static RefusingHeap heap;
        return heap;
    }
    static void Install(uint32_t refuseAt) {
        Get() = RefusingHeap{refuseAt, 0, 0};
        SetAllocationHooks(Alloc, Free, Realloc, StrDup, nullptr, nullptr);
    }
    static bool Refuses() {
        RefusingHeap& heap = Get();
        return ++heap.requests == heap.refuseAt;
    }
    static void* Alloc(uint32_t size, void*) {
        void* block = Refuses() ? nullptr : std::malloc(size);
        Get().live += block != nullptr ? 1 : 0;
        return block;
    }
    static void Free(void* block, void*) {
        Get().live -= block != nullptr ? 1 : 0;
        std::free(block);
    }
    static void* Realloc(void* block, uint32_t size, void*) {
        if (Refuses()) {
            return nullptr;
        }
        Get().live += block == nullptr ? 1 : 0;
        return std::realloc(block, size);
    }
    static char* StrDup(const char* text, void*) {
        char* copy = Refuses() ? nullptr : strdup(text);
        Get().live += copy != nullptr ? 1 : 0;
        return copy;
    }
};

}  // namespace Ostrel::Testing
