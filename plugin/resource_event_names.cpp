/*
 * Builds the names of host events from resource URIs and message type names, and tests URIs
 * against patterns in a single forward pass.
 */
#include "plugin/resource_event_names.h"

#include <cstddef>
#include <vector>

#include "common/strings.h"

namespace Ostrel {

std::string MakeJsonApiEventName(const std::string& uri) {
    std::vector<std::string> entries{"OnJsonApiEvent"};
    // The prefix is an entry too, so keeping 4 entries leaves three URI pieces.
    Tokenize(uri, entries, "/");
    // Configuration namespaces and keys live two pieces deeper than other resources.
    const uint32_t kept = entries.size() > 1 && entries[1] == "kiv-platform-config" ? 6 : 4;
    return JoinStrings(entries, "_", 0, kept);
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
