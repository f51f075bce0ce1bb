#pragma once

// An in-process leak check for the tests that unload a plugin library: what the library left
// behind is unreachable as soon as it is unmapped, so the check can run right there, while the
// test still knows which step it follows. Always false without LeakSanitizer.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace Ostrel::Testing {

// True when the checker found leaks; it prints them.
inline bool LeaksFound() {
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

}  // namespace Ostrel::Testing
