// The plugin library's global operator new and delete, routed through the memory layer so that
// every object and container of the plugin is counted. This file is linked only into the plugin
// library itself; with hidden visibility the operators bind inside the library and never
// replace those of the host process or of test executables.

#include <cstdint>
#include <new>

#include "common/memory.h"

namespace {

void* AllocateOrThrow(std::size_t size) {
    if (size > UINT32_MAX) {
        throw std::bad_alloc();
    }
    if (size == 0) {
        size = 1;
    }
    for (;;) {
        if (void* block = Ostrel::MemAlloc(static_cast<uint32_t>(size))) {
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return AllocateOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}

void operator delete(void* block) noexcept { Ostrel::MemFree(block); }
void operator delete[](void* block) noexcept { Ostrel::MemFree(block); }
void operator delete(void* block, std::size_t) noexcept { Ostrel::MemFree(block); }
void operator delete[](void* block, std::size_t) noexcept { Ostrel::MemFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Ostrel::MemFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Ostrel::MemFree(block); }
