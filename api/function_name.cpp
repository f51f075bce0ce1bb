/*
 * Derives a function name from method and path by joining them into one text, then walking it once
 * with a flag that upper-cases the next kept character.
 */
#include "api/function_name.h"

#include <cstring>

#include "api/http_method.h"
#include "common/strings.h"

namespace Ostrel {

std::string BuildFunctionName(const char* methodName, const char* path) {
    std::string text;
    if (methodName != nullptr && methodName[0] != '\0') {
        text.push_back(methodName[0]);
        text += ToLowerCopy(methodName + 1);
        text.push_back('/');
    }
    if (path != nullptr) {
        text += path;
    }

    std::string name;
    name.reserve(text.size() + 8);
    bool upper = true;
    for (char c : text) {
        // strchr also finds the terminator of its set, so a zero character is excluded first.
        if (c != '\0' && std::strchr("!+-./_", c) != nullptr) {
            upper = true;
        } else if (c == '{') {
            // "/{lootId}" becomes "ByLootId".
            name += "By";
            upper = true;
        } else if (c == '}') {
            // Dropped, leaving the flag as the parameter name left it.
        } else if (upper) {
            // A character without a lower-case form still uses up the flag, so "/1a" gives "1a".
            name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
            upper = false;
        } else {
            name.push_back(c);
        }
    }
    return name;
}

std::string FunctionNameFromRoute(uint32_t methodCode, const char* path) {
    return BuildFunctionName(HttpMethodName(methodCode), path);
}

}  // namespace Ostrel
