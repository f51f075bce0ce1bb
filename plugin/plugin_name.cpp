/*
 * Builds a plugin's full name by putting a prefix chosen from its type before the short name, and
 * keeps one shared record for each of the two known types.
 */
#include "plugin/plugin_name.h"

#include "common/format.h"
#include "common/log.h"

namespace Ostrel {

const PluginType& BackendPluginType() {
    static const PluginType type{"backend", ""};
    return type;
}

const PluginType& FrontendPluginType() {
    static const PluginType type{"frontend", ""};
    return type;
}

std::string GetFullNameFromShortNameAndType(const std::string& shortName, const PluginType& type) {
    if (type.type == "backend") {
        return "nuv-be-" + shortName;
    }
    if (type.type == "frontend") {
        return "nuv-fe-" + shortName;
    }
    // An unknown type is logged but not fatal; the caller still gets a usable string.
    const std::string message =
        Format("GetFullNameFromShortNameAndType(\"%1\", \"%2\") called with an unknown type",
               shortName, type.type);
    // The twelve blanks align the component name with the host's own log columns.
    Log(kLogError, kLogGroupDbg, "            Plugin Manager| %s", message.c_str());
    return "nuv-xx-" + shortName;
}

// The initialisers read the parameters, not other members, so they do not depend on member order.
PluginName::PluginName(const std::string& shortName, const PluginType& type)
    : fullName_(GetFullNameFromShortNameAndType(shortName, type)),
      shortName_(shortName),
      type_(type.type),
      subtype_(type.subtype) {}

}  // namespace Ostrel
