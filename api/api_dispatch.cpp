#include "api/api_dispatch.h"

#include <string>

#include "abi/host_boundary.h"
#include "api/api_request.h"
#include "api/api_router.h"
#include "api/argument_binding.h"
#include "api/response_encoding.h"
#include "api/route.h"
#include "binding/bridge/host_value.h"
#include "binding/types/type_descriptor.h"

namespace Ostrel {

namespace {

// Answers a call that could not run; nothing here allocates beyond the message's copy, so it
// cannot throw out of the catch that uses it.
void FailCall(HostResponse* response, const char* message, uint32_t status) noexcept {
    ReleaseResponse(response);
    response->cleanup = &ReleaseResponse;
    SetHostValueResultError(response->result, message);
    response->status = status;
}

}  // namespace

void ApiFunctionEntry(HostResponse* response, const HostRequest* request) {
    if (response == nullptr) {
        return;  // nowhere to answer
    }
    if (request == nullptr) {
        FailCall(response, "No request", 400);
        return;
    }
    // The host calls through a C interface that no exception may unwind into; one thrown by a
    // handler or by running out of memory fails this call alone.
    try {
        InvokeApiFunction(response, request);
    } catch (...) {
        FailCall(response, "Internal server error", 500);
    }
}

void InvokeApiFunction(HostResponse* response, const HostRequest* request) {
    const auto* context = static_cast<const FunctionContext*>(request->context);
    if (context == nullptr || context->record == nullptr) {
        DispatchRequest(response, request, {});
        return;
    }
    FunctionRecord* record = context->record;
    const std::string& urlTemplate = RouteTemplate(*record);
    if (!context->routes.empty() && context->routeTemplate == urlTemplate) {
        DispatchRequest(response, request, context->routes);
        return;
    }
    std::vector<Route> routes;
    routes.emplace_back(record->function, record, urlTemplate);
    DispatchRequest(response, request, routes);
}

const std::string& RouteTemplate(const FunctionRecord& record) {
    return record.urlTemplate.empty() ? record.function->name : record.urlTemplate;
}

void DispatchRequest(HostResponse* response, const HostRequest* request,
                     const std::vector<Route>& routes) {
    ReleaseResponse(response);
    response->cleanup = &ReleaseResponse;

    const std::string url = request->url != nullptr ? request->url : "";
    ApiRequest matched;
    // Routes match the path alone: a query would keep literal routes from matching and end up in
    // the last path parameter. Binding reads the query from the whole URL.
    matched.url = url.substr(0, url.find('?'));
    matched.method = ToHttpMethod(request->method);
    if (matched.method == HttpMethod::Other && request->methodName != nullptr) {
        matched.methodName = request->methodName;
    }
    if (!MatchRoutes(matched, routes)) {
        SetHostValueResultError(response->result, "Invalid function");
        response->status = 404;
        return;
    }
    if (!matched.pathError.empty()) {
        SetHostValueResultError(response->result, matched.pathError);
        response->status = 400;
        return;
    }
    matched.url = url;
    BindAndInvoke(response, request, matched);
}

}  // namespace Ostrel
