#pragma once

// A tour: scenarios run one after another, each in a simulated host of its own, with one
// verdict line per scenario. A tour file is one JSON object:
//
//   {
//     "name": "the loot plugin",
//     "tour": ["loot_start.json", "loot_login.json", ...]   scenario files, beside the tour file
//   }
//
// "name" is optional (the file's path names the tour then); any other member is an error. A
// scenario file is not a tour: ReadTour tells the two apart, so kiv-host takes either.

#include <optional>
#include <string>
#include <vector>

#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"

namespace Ostrel::Host {

struct Tour {
    std::string name;
    std::vector<std::string> scenarios;  // paths, resolved against the tour file's directory
};

// The tour of the file; nullopt when the file holds no "tour" (a scenario); a failure when it
// cannot be read, or its "tour" is not a non-empty list of file names.
[[nodiscard]] MaybeType<Failure, std::optional<Tour>> ReadTour(const std::string& path);

}  // namespace Ostrel::Host
