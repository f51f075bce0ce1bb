#pragma once

#include <string>
#include <unordered_map>

namespace Ostrel {

using QueryArguments = std::unordered_map<std::string, std::string>;

// Splits the text after a URL's "?" at every "&", empty pieces included. In each piece the text
// before the first "=" is the name and the rest the value (a piece without "=" is a name with an
// empty value); both are percent-decoded. A later name replaces the value of an earlier one.
void ParseQueryString(QueryArguments& out, const std::string& query);

}  // namespace Ostrel
