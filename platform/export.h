#pragma once

// Marks the few symbols the plugin library exports to its host; everything else is hidden.
#if defined(_WIN32)
#define KIV_EXPORT __declspec(dllexport)
#else
#define KIV_EXPORT __attribute__((visibility("default")))
#endif

// The host calls plain C functions with the platform's default convention (cdecl on 32-bit x86).
#define KIV_EXTERN_C extern "C"
