#pragma once

// Turns the raw inputs of a call into values before the invoker converts them.
//
// Body formats, chosen by the request's content type compared as a prefix, letter case ignored
// (so parameters such as a charset after it do not matter), first match wins:
//   "application/x-msgpack"     MessagePack, exactly one value filling the whole body
//   "application/json"          JSON text
//   "application/vnd.api+json"  JSON text
//   "application/x-yaml"        YAML text
// Any other content type, and none, is refused. Texts end at their first zero byte and never
// run past bodyLength. A string or key inside the body (or a sniffed argument) that holds a zero
// byte, such as JSON's "\u0000", is refused with status 400: stored, it would end there.
//
// Argument texts for structured parameters are sniffed by their first bytes: a MessagePack map
// or array type byte, then JSON ("{" or "[" after leading blanks), then YAML ("---" after leading
// blanks); only the space character counts as a blank. Anything else stays a string.

#include <cstdint>
#include <string>

namespace Ostrel {

class BindingProperty;
class CallResult;
struct BindingFunctionDescriptor;
struct HostRequest;

[[nodiscard]] bool LooksLikeJson(const char* text);
[[nodiscard]] bool LooksLikeYaml(const char* text);

// Decodes one argument text into target, sniffing its format when sniff is set; otherwise, and
// when nothing is recognised, target becomes the text as a string. A reader's failure fails
// result with a message naming the parameter (name) and the function, and leaves target alone.
void DeserializeParameter(CallResult& result, BindingProperty& target,
                          const BindingFunctionDescriptor* function, const std::string& name,
                          const std::string& value, bool sniff);

// Decodes the request's body (which must be present) by its content type into target, replacing
// what it held; on failure result takes the message and target is left alone.
void DecodeRequestBody(CallResult& result, BindingProperty& target, const HostRequest& request);

}  // namespace Ostrel
