#pragma once

// The help records: how the registry describes its functions, types and events in the native
// help format. They are registered into every registry as built-ins, so they also stand in the
// exported API description with their native sizes and member offsets.

#include <cstdint>
#include <string>
#include <vector>

#include "binding/types/type_descriptor.h"

namespace Ostrel {

class BindingRegistry;

enum class BindingHelpFormat : uint32_t {
    Full = 1,     // the records below, converted to values
    Epytext = 2,  // one epytext text per entry
};

struct BindingFullArgumentHelp {
    std::string name;
    std::string description;
    BindingFullTypeIdentifier type;
    bool optional = false;
};

struct BindingFullFunctionHelp {
    std::string name;
    std::string nameSpace;
    std::vector<BindingFullArgumentHelp> arguments;
    BindingFullTypeIdentifier returns;
    std::string description;
    std::string help;
    bool threadSafe = false;
    std::string async;  // the result type's name for an async function, else ""
    std::vector<std::string> tags;
};

struct BindingFullEnumValueHelp {
    std::string name;
    std::string description;
    int32_t value = 0;
};

struct BindingFullFieldHelp {
    std::string name;
    std::string description;
    uint32_t offset = 0;
    BindingFullTypeIdentifier type;
    bool optional = false;
};

struct BindingFullTypeHelp {
    std::string name;
    std::string nameSpace;
    uint32_t size = 0;
    std::string description;
    std::vector<std::string> tags;
    std::vector<BindingFullFieldHelp> fields;      // structures
    std::vector<BindingFullEnumValueHelp> values;  // enums, in name order
};

struct BindingFullEventHelp {
    std::string name;
    std::string nameSpace;
    BindingFullTypeIdentifier type;
    std::string description;
    std::vector<std::string> tags;
};

struct BindingFullApiHelp {
    std::vector<BindingFullFunctionHelp> functions;
    std::vector<BindingFullTypeHelp> types;
    std::vector<BindingFullEventHelp> events;
};

// BindingHelpFormat, then the help structures, each tagged "$builtin" and "help". A repeated
// registration changes nothing.
void RegisterBindingHelpTypes(BindingRegistry& registry);

}  // namespace Ostrel
