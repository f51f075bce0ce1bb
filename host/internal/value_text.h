#pragma once

#include <string>

#include "abi/host_boundary.h"
#include "binding/bridge/host_value.h"
#include "binding/value/binding_property.h"

namespace Ostrel::Host::Internal {

// A value as compact JSON; "empty" for the empty value, so a transcript line never ends blank.
std::string ValueText(const BindingProperty& value);
// A text as a JSON string literal.
std::string Quoted(const std::string& text);
// A record the plugin passed in, copied out; on failure out is empty and error says why.
bool ReadHostValue(const HostValue& record, BindingProperty& out, std::string& error);
// A host-owned record of the value, for a call into the plugin; released with FreeHostValue.
bool MakeHostValue(const BindingProperty& value, HostValue& out, std::string& error);

}  // namespace Ostrel::Host::Internal
