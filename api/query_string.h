#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace Ostrel {

using QueryArguments = std::unordered_map<std::string, std::string>;

// Splits the text after a URL's "?" at every "&", empty pieces included. In each piece the text
// before the first "=" is the name and the rest the value (a piece without "=" is a name with an
// empty value); both are percent-decoded. A later name replaces the value of an earlier one.
// A name or value that cannot be decoded (percent_decode.h) stops the reading: false, with the
// refusal in error, naming the escape's offset in the URL, where the query starts at offset.
[[nodiscard]] bool ParseQueryString(QueryArguments& out, const std::string& query,
                                    std::string& error, size_t offset = 0);

}  // namespace Ostrel
