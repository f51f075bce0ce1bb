#pragma once

// Binds one matched call's arguments and calls its handler.
//
// Sources, in the order they are applied (a later source replaces an earlier value):
//   headers   only for parameters at location any or header, found by the parameter's name
//             lower-cased among the header names exactly as the host gives them;
//   path      the matched route's parameters, for locations any or path;
//   query     the text after the URL's first "?", for locations any or query; a query with a
//             malformed or zero escape binds nothing and fails the call with status 400;
//   explicit  the request's argument entries, named or positional (positions count after the
//             path parameters), whatever the parameter's location;
//   body      into the first parameter at location body, decoded even after an earlier failure.
// A name "base.a.0x1" fills member a of parameter base, then element 1 of it: segments starting
// with a decimal digit are indexes read like strtoul with base 0, others member names. Unbound
// bool parameters that are not optional are false.

#include <cstdint>

namespace Ostrel {

struct ApiRequest;
struct HostRequest;
struct HostResponse;

// Indexes above this are refused as out of range: each one would materialise every element
// before it.
inline constexpr uint32_t kMaxBoundElementIndex = (1u << 20) - 1;

// The elements the dotted indexes of one request may materialise in all: one greatest index,
// far more than any real request names, while a few hundred bytes of query such as
// list.1048575.1048575=x would otherwise ask for gigabytes.
inline constexpr uint32_t kMaxBoundElements = kMaxBoundElementIndex + 1;

// Binds, invokes and encodes the result into response, which the caller released and zeroed.
void BindAndInvoke(HostResponse* response, const HostRequest* request, ApiRequest& matched);

}  // namespace Ostrel
