#include "platform/process.h"

namespace Ostrel::Platform {

const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        // Windows paths use "\", ours "/": accepting both keeps the rule one rule.
        if (*p == '\\' || *p == '/') {
            name = p + 1;
        }
    }
    return name;
}

}  // namespace Ostrel::Platform
