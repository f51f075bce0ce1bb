/*
 * Forwards to the C runtime; blocks must come from that same runtime's heap.
 */
#include "platform/heap.h"

#include <malloc.h>
#include <string.h>

namespace Ostrel::Platform {

size_t HeapBlockSize(void* block) { return _msize(block); }

char* HeapStrDup(const char* text) { return _strdup(text); }

}  // namespace Ostrel::Platform
