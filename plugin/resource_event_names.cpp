#include "plugin/resource_event_names.h"

#include <cstddef>
#include <string_view>

#include "common/strings.h"
#include "plugin/core_types.h"

namespace Ostrel {

// One pass over the URI's pieces (runs of characters other than "/"), each appended after a
// "_", with no list of pieces made: every published change names itself this way.
std::string MakeJsonApiEventName(const std::string& uri) {
    static constexpr std::string_view kConfiguration = "kiv-platform-config";
    std::string name = kJsonApiEventName;
    name.reserve(name.size() + uri.size());
    // Configuration namespaces and keys live two pieces deeper than other resources.
    size_t kept = 3;
    size_t pieces = 0;
    size_t at = 0;
    while (pieces < kept) {
        at = uri.find_first_not_of('/', at);
        if (at == std::string::npos) {
            break;
        }
        size_t end = uri.find('/', at);
        if (end == std::string::npos) {
            end = uri.size();
        }
        const std::string_view piece(uri.data() + at, end - at);
        if (pieces == 0 && piece == kConfiguration) {
            kept = 5;
        }
        name += '_';
        name += piece;
        ++pieces;
        at = end;
    }
    return name;
}

std::string MakeVarnEventName(const std::string& typeName) {
    return ReplaceAll("OnVarnEvent_" + typeName, ".", "_");
}

bool MatchResourcePattern(const std::string& pattern, const std::string& uri) {
    size_t i = 0;
    size_t j = 0;
    while (i < pattern.size() && j < uri.size()) {
        if (pattern[i] != '*') {
            if (uri[j] != pattern[i]) {
                return false;
            }
            ++i;
            ++j;
        } else if (uri[j] != '/') {
            ++j;
            if (j == uri.size()) {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return i == pattern.size() && j == uri.size();
}

}  // namespace Ostrel
