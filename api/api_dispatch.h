#pragma once

#include <string>
#include <vector>

namespace Ostrel {

class Route;
struct HostRequest;
struct HostResponse;

// The callback exported for every API function; the request's context is the function's
// FunctionContext. An exception fails the call with "Internal server error" and status 500.
void ApiFunctionEntry(HostResponse* response, const HostRequest* request);

struct FunctionRecord;

// Dispatches through the route of the context's record (its template, or the function's name
// when it has none): the one compiled at export while the template is unchanged, else one built
// for the call. A request without a context is answered as an invalid function.
void InvokeApiFunction(HostResponse* response, const HostRequest* request);

// The text a record's route is built from: its template, or its function's name without one.
[[nodiscard]] const std::string& RouteTemplate(const FunctionRecord& record);

// Releases and zeroes the response and sets its cleanup callback first, so that every path
// leaves a response the host can release; then matches the routes and binds and invokes the
// one taken, or answers "Invalid function" with status 404.
void DispatchRequest(HostResponse* response, const HostRequest* request,
                     const std::vector<Route>& routes);

}  // namespace Ostrel
