#pragma once

#include <cstddef>

namespace Ostrel::Platform {

// The usable size of a block from malloc, calloc or realloc (_msize on Windows).
size_t HeapBlockSize(void* block);

// A copy of the text in a block from malloc (_strdup on Windows).
char* HeapStrDup(const char* text);

}  // namespace Ostrel::Platform
