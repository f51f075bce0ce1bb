#pragma once

#include <cstdint>
#include <string>

#include "binding/codecs/zero_byte_guard.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

// Reads one YAML document (UTF-8) into a value tree, with libyaml's event parser underneath.
// - Mappings become structures, sequences collections; mapping keys must be untagged or
//   "!!str" scalars and are kept verbatim, never resolved.
// - Scalars resolve as ResolveYamlScalar (binding/codecs/internal/yaml_scalar.h) describes.
// - An alias becomes a deep copy of its anchored node as the tree stands when the alias is read.
//   Aliases to a node that is still open are refused as cyclic, and all aliases of a document
//   together may add at most kMaxYamlAliasNodes values and kMaxYamlAliasBytes bytes of text.
// - Nesting deeper than kMaxNestingDepth, a second document, an undefined alias and a repeated
//   anchor fail; messages carry the line and column of the event, counted from 1, while
//   libyaml's own errors carry its line and column, counted from 0.
// - A scalar holding a zero byte ("\0" in a double-quoted one) is cut there, or refused when a
//   guard is given (zero_byte_guard.h).
// An empty text, or a document of only "~" or "null", gives an empty value.
[[nodiscard]] BindingResult ParseYaml(const std::string& text, ZeroByteGuard* guard = nullptr);

// The most that the aliases of one document may produce, all copies together: values, and bytes
// of text (strings and keys), which every later walk of the value pays for again.
inline constexpr uint64_t kMaxYamlAliasNodes = 100000;
inline constexpr uint64_t kMaxYamlAliasBytes = 16 * 1024 * 1024;

}  // namespace Ostrel
