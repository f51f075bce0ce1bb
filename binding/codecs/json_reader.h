#pragma once

// JSON text to a value tree.
//
// Grammar: one JSON value (RFC 8259) as RapidJSON's reader takes it with its default flags: no
// comments, trailing commas, NaN or Infinity literals or single quotes; UTF-8 text whose "\u"
// escapes (surrogate pairs included) become UTF-8 bytes. White space (blank, tab, newline,
// carriage return) may surround the value; an empty or all-white text is the empty value.
//
// Mapping: object -> structure (members in key order; a repeated key names the same member, so
// a later scalar replaces it and a later container of the same kind merges into it); array ->
// collection; string -> string, cut at an escaped zero (refused with a ZeroByteGuard, as are keys
// holding one); true/false -> bool; null -> empty;
// an integer without "-" that fits 64 bits -> unsigned; one with "-" down to -2^63 -> signed
// (-0 is 0); anything with a fraction or exponent, and integers beyond those ranges -> float.
// Containers nest at most kMaxNestingDepth deep.
//
// Errors: a failed result "Error: <reader's English text> at offset <n>.", n counted in bytes
// from the first character of the text, leading white space included. Nothing is thrown or
// logged; the partial tree is dropped.

#include <string>

#include "binding/codecs/zero_byte_guard.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

BindingResult ParseJson(const char* text, ZeroByteGuard* guard = nullptr);
// The characters up to the first zero byte.
BindingResult ParseJson(const std::string& text, ZeroByteGuard* guard = nullptr);

}  // namespace Ostrel
