#pragma once

#include <cstdint>
#include <string>

#include "binding/failure/failure.h"

namespace Ostrel {

// The failures of outgoing calls. The message is the template with each "{name}" replaced by its
// argument, in the order the placeholders stand; every placeholder is also recorded as a string
// field of that name, holding the whole argument even where the message is cut at Format's
// limit. Arguments are never read as template text.

// {payload}: the reply's payload text; {type}: the name of the target type.
inline constexpr const char kDeserializeResponseFailure[] =
    "Failed to deserialize response payload \"{payload}\" to a {type}";
// {type}: the name of the type that did not convert.
inline constexpr const char kSerializeTypeFailure[] =
    "Failed to convert type {type} to BindingProperty for serialization";
// {error}: the conversion error message.
inline constexpr const char kCallParametersFailure[] =
    "Couldn't convert VARN call parameters: {error}";
// Coded with the response status; {method}, {url}, {error}: the host response's error text.
inline constexpr const char kErrorResponseFailure[] = "Error response for {method} {url}: {error}";
// Coded 400; {error}: the message of the argument conversion failure.
inline constexpr const char kRequestNotSentFailure[] =
    "Request not sent: Error converting parameters for {method} {url}: {error}";
// {error}: the stream reader's error message.
inline constexpr const char kStreamedResponseFailure[] =
    "Error reading streamed response for {method} {url}: {error}";
// {error}: the conversion error message.
inline constexpr const char kConvertResponseFailure[] =
    "Error converting response for {method} {url}: {error}";

// The status that a request refused before sending carries.
inline constexpr int32_t kRequestNotSentCode = 400;

[[nodiscard]] Failure MakeFailure(const char* format, const std::string& first);
[[nodiscard]] Failure MakeFailure(const char* format, const std::string& first,
                                  const std::string& second);
[[nodiscard]] Failure MakeFailure(const char* format, const std::string& first,
                                  const std::string& second, const std::string& third);
// A code of 0 sets no code and no "errorCode_int" field.
[[nodiscard]] Failure MakeFailure(int32_t code, const char* format, const std::string& first,
                                  const std::string& second, const std::string& third);

}  // namespace Ostrel
