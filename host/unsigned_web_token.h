#pragma once

// Web tokens as the inventory plugin serves them, made from a claims value for the simulated
// world: header, claims and an empty signature, each segment base64url without padding. The
// signature is left empty because nothing that reads these tokens verifies one.

#include <string>

#include "binding/value/binding_property.h"

namespace Ostrel::Host {

// "eyJ...": header {"alg":"none","typ":"JWT"}, the claims as compact JSON, then ".".
[[nodiscard]] std::string MakeUnsignedWebToken(const BindingProperty& claims);

// A token whose claims segment is the text given, as it is (for unreadable claims).
[[nodiscard]] std::string MakeUnsignedWebTokenFromText(const std::string& claimsText);

// A value {"$webTokens": {type: claims, ...}} becomes {type: token, ...}: a signed inventory as
// the inventory plugin serves it, declared in world and scenario files by its claims. Any
// other value stays as it is.
void ResolveWebTokens(BindingProperty& value);

// base64url of the bytes, without "=" padding.
[[nodiscard]] std::string Base64UrlEncode(const std::string& bytes);

}  // namespace Ostrel::Host
