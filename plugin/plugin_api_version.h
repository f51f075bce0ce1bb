#pragma once

#include <cstdint>
#include <string>

namespace Ostrel {

// The version of the interface between a plugin and the host's plugin core. The host's version
// arrives as three numbers; its texts are always empty.
struct PluginApiVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    std::string preRelease;
    std::string build;
};

// The version this runtime is built against.
inline constexpr uint32_t kPluginApiMajor = 18;
inline constexpr uint32_t kPluginApiMinor = 0;
inline constexpr uint32_t kPluginApiPatch = 0;
[[nodiscard]] PluginApiVersion OwnPluginApiVersion();

// Whether a core of version `core` can serve a plugin built against `plugin`: the same major,
// and the core's (minor, patch) not below the plugin's, minor first. The texts take no part.
[[nodiscard]] bool IsPluginApiCompatible(const PluginApiVersion& plugin,
                                         const PluginApiVersion& core);

// "major.minor.patch", then "-" and the pre-release text and "+" and the build text when they
// are not empty: 1.2.3-beta+7.
[[nodiscard]] std::string FormatPluginApiVersion(const PluginApiVersion& version);

}  // namespace Ostrel
