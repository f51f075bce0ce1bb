#pragma once

#include <cstdint>

namespace Ostrel {

class BindingProperty;
class BindingResult;

// Stores one YAML scalar into target. Untagged plain (also literal and folded) scalars resolve
// to null ("", "~", "null", "Null", "NULL"), a number, a bool (the tables of ParseYamlBool) or
// else a string; quoted scalars and "tag:yaml.org,2002:str" stay strings; the tags int, float
// and bool convert their text and any other tag fails. A conversion error fails `status`, which
// then no longer holds the tree target belongs to.
void ResolveYamlScalar(BindingResult& status, BindingProperty& target, const char* tag,
                       const char* text, uint32_t length, bool quoted);

// true/True/TRUE/y/Y/yes/Yes/YES/on/On/ON store bool 1 and the matching false words bool 0;
// returns whether the text was one of them, leaving target alone otherwise.
bool ParseYamlBool(BindingProperty& target, const char* text);

}  // namespace Ostrel
