/*
 * Forwards to the C library; the usable size can exceed the size requested.
 */
#include "platform/heap.h"

#include <malloc.h>
#include <string.h>

namespace Ostrel::Platform {

size_t HeapBlockSize(void* block) { return malloc_usable_size(block); }

char* HeapStrDup(const char* text) { return strdup(text); }

}  // namespace Ostrel::Platform
