#pragma once

#include <string>

namespace Ostrel {

// The kind of a plugin. In messages it is written "type:subtype".
struct PluginType {
    std::string type;
    std::string subtype;
};

[[nodiscard]] const PluginType& BackendPluginType();   // "backend"
[[nodiscard]] const PluginType& FrontendPluginType();  // "frontend"

// The short name with the prefix of its kind: "nuv-be-" for "backend", "nuv-fe-" for
// "frontend" (compared byte for byte; the subtype is ignored), and "nuv-xx-" with an ERROR
// line for any other type.
[[nodiscard]] std::string GetFullNameFromShortNameAndType(const std::string& shortName,
                                                          const PluginType& type);

// A plugin's names. Only the short name is read: the registration record, type tags, type-name
// prefix and user agent are made from it.
class PluginName {
public:
    PluginName() = default;
    PluginName(const std::string& shortName, const PluginType& type);

    [[nodiscard]] const std::string& GetShortName() const { return shortName_; }
    [[nodiscard]] const std::string& GetFullName() const { return fullName_; }

private:
    std::string fullName_;
    std::string shortName_;
    std::string type_;
    std::string subtype_;
};

}  // namespace Ostrel
