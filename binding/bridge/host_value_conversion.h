#pragma once

#include "binding/bridge/host_value.h"

namespace Ostrel {

class BindingProperty;
class BindingRegistry;

// Writes the value into out as a record the plugin owns (out must hold a valid record, which is
// released first). Strings are cut at their first zero byte; enums become their registered
// name when the registry knows the value, else their number as kind 2; members come in key
// order with owned keys. Fails, with the message in error and out left empty, only when memory
// runs out. A larger tree is laid out in one block, its equal texts shared (see
// binding/bridge/internal/host_value_blocks.h): it is released through its root alone.
[[nodiscard]] bool ToHostValue(HostValueResult& error, HostValue& out, const BindingProperty& value,
                               const BindingRegistry* registry);

// As ToHostValue, for a value that holds, at its member or element `placeholder`, a value a live
// record `borrowed` already carries: the record made refers to `borrowed`'s records there instead
// of converting that value again, and stays valid only as long as `borrowed` does. It is laid out
// in one block whatever its size. A value that is itself the placeholder, or no structure or
// collection, converts as ToHostValue does, without borrowing.
[[nodiscard]] bool ToHostValueBorrowing(HostValueResult& error, HostValue& out,
                                        const BindingProperty& value,
                                        const BindingRegistry* registry,
                                        const BindingProperty& placeholder,
                                        const HostValue& borrowed);

// Reads a record into out, copying everything it keeps; a repeated structure key keeps the later
// value. name is the parameter or member being filled, named by every failure message. The read
// is bounded by the record itself: texts by their length field (and their first zero byte),
// nesting by kMaxNestingDepth, collections by BindingProperty::kMaxElementCount, checked before
// anything is reserved. Fails on a kind above 10 and on a pointer that is null where the record
// counts data behind it.
[[nodiscard]] bool FromHostValue(HostValueResult& error, BindingProperty& out, const HostValue& in,
                                 const char* name);

}  // namespace Ostrel
