/*
 * Supplies the runtime's own interface version, tests whether a core can serve a plugin, and
 * renders versions as text.
 */
#include "plugin/plugin_api_version.h"

#include "common/format.h"

namespace Ostrel {

PluginApiVersion OwnPluginApiVersion() {
    return {kPluginApiMajor, kPluginApiMinor, kPluginApiPatch, {}, {}};
}

bool IsPluginApiCompatible(const PluginApiVersion& plugin, const PluginApiVersion& core) {
    if (core.major != plugin.major || core.minor < plugin.minor) {
        return false;
    }
    // Reached only with equal majors and a core minor not below the plugin's. For plugin 18.2.3,
    // core 18.3.0 passes whatever its patch, and 18.2.2 fails.
    return core.minor > plugin.minor || core.patch >= plugin.patch;
}

std::string FormatPluginApiVersion(const PluginApiVersion& version) {
    std::string text = Format("%1.%2.%3", version.major, version.minor, version.patch);
    if (!version.preRelease.empty()) {
        text += '-';
        text += version.preRelease;
    }
    if (!version.build.empty()) {
        text += '+';
        text += version.build;
    }
    return text;
}

}  // namespace Ostrel
