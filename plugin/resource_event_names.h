#pragma once

#include <string>

namespace Ostrel {

// The host event name of changes to a resource: "OnJsonApiEvent" and the URI's first three
// non-empty "/"-separated pieces, joined with "_"; five pieces when the first is exactly
// "kiv-platform-config". /kiv-loot/v1/player-loot/CHEST_1 gives
// OnJsonApiEvent_kiv-loot_v1_player-loot; "/" and "" give OnJsonApiEvent.
[[nodiscard]] std::string MakeJsonApiEventName(const std::string& uri);

// The host event name of backend messages of one type: "OnVarnEvent_" and the type name, every
// "." of the whole text made "_".
[[nodiscard]] std::string MakeVarnEventName(const std::string& typeName);

// Whether a resource pattern matches a URI, byte for byte. A "*" takes the whole run of
// characters up to the next "/" or the end of the URI, without backtracking, and is empty only
// before a "/": /r/* matches /r/b but not /r/ nor /r/b/d, and /r/*z matches nothing.
[[nodiscard]] bool MatchResourcePattern(const std::string& pattern, const std::string& uri);

}  // namespace Ostrel
