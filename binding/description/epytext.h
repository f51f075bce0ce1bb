#pragma once

// The epytext help texts of registered functions, types and events. Every line ends with
// "\r\n"; a description or help paragraph is followed by an empty line. Descriptions of whole
// entries are escaped; those of parameters' "@param" lines are escaped too, while "@ivar" and
// "@cvar" descriptions are written as they are. Tags are one "@tags: " line, joined by ","
// without blanks or quotes.

#include <string>
#include <vector>

#include "binding/types/type_descriptor.h"

namespace Ostrel {

// A leading "-" becomes "E{-}", every "{" "E{lb}" and every "}" "E{rb}".
[[nodiscard]] std::string EscapeEpytext(const std::string& text);

// "int32", "bytearray" for blobs, "list[...]" and "dict[...]" of the element, "L{Name}" for a
// registered enum or structure ("enum" or "struct" when the reference has no descriptor), and
// "" for a kind that is none of these.
[[nodiscard]] std::string EpytextName(const BindingTypeReference& reference);

// Each item wrapped in quote, separator between them.
[[nodiscard]] std::string JoinQuoted(const std::vector<std::string>& items, const char* separator,
                                     const char* quote);

void AppendFunctionEpytext(std::string& out, const BindingFunctionDescriptor& function);
void AppendParameterEpytext(std::string& out, const BindingParameter& parameter);
// A structure's text; an enum's through AppendEnumEpytext.
void AppendStructEpytext(std::string& out, const BindingTypeDescriptor& type);
// Values in ascending numeric order (equal values in name order), then the native size.
void AppendEnumEpytext(std::string& out, const BindingTypeDescriptor& type);
void AppendEventEpytext(std::string& out, const BindingEventDescriptor& event);

}  // namespace Ostrel
