#pragma once

namespace Ostrel::Platform {

// The debugger's output channel (OutputDebugStringA on Windows). Linux has none, so text goes to
// a sink that tests install; without one it is dropped.
void OutputDebugText(const char* text);

using DebugOutputSink = void (*)(const char* text, void* context);

// Installs the sink (null removes it) and returns the previous one. Meant for tests.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink, void* context);

}  // namespace Ostrel::Platform
