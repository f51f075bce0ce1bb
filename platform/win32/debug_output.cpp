/*
 * Passes the text unchanged to the Windows debugger channel.
 */
#include <windows.h>

#include "platform/internal/system_primitives.h"

namespace Ostrel::Platform::Internal {

void WriteSystemDebugOutput(const char* text) { OutputDebugStringA(text); }

}  // namespace Ostrel::Platform::Internal
