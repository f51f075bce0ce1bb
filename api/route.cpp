#include "api/route.h"

#include <cstddef>
#include <cstring>

#include "api/function_record.h"
#include "api/percent_decode.h"

namespace Ostrel {
namespace {

// The default matcher of libstdc++ recurses once per input character and overflows the stack on
// URLs of some ten thousand characters; its polynomial mode walks the input without recursing.
// Elsewhere a matcher that runs out of room throws, and the URL then matches nothing.
constexpr std::regex::flag_type kPatternFlags = std::regex::ECMAScript | std::regex::optimize
#if defined(__GLIBCXX__)
                                                | std::regex_constants::__polynomial
#endif
    ;

size_t DecodedLength(const RouteCaptures& captures) {
    size_t total = 0;
    for (const auto& [name, value] : captures) {
        total += value.size();
    }
    return total;
}

bool MethodAccepts(const FunctionRecord* record, const ApiRequest& request) {
    if (record == nullptr || record->method == HttpMethod::None) {
        return true;
    }
    return request.method == record->method && request.methodName == record->methodName;
}

}  // namespace

std::string UrlTemplateToRegex(const std::string& urlTemplate,
                               std::vector<std::string>& parameterNames) {
    enum class State { Outside, Simple, Reserved, Fragment };
    State state = State::Outside;
    std::string name;
    std::string expression;
    expression.reserve(urlTemplate.size() + 16);
    for (char c : urlTemplate) {
        if (state == State::Outside) {
            if (c == '{') {
                state = State::Simple;
            } else {
                // "}" is outside the grammar; escaping it keeps the expression valid.
                if (c != '\0' && std::strchr("^$.*+?()[]|\\}", c) != nullptr) {
                    expression.push_back('\\');
                }
                expression.push_back(c);
            }
            continue;
        }
        if (state == State::Simple && name.empty() && (c == '+' || c == '#')) {
            state = c == '+' ? State::Reserved : State::Fragment;
        } else if (c == '}') {
            expression += state == State::Simple     ? "([^/]*)"
                          : state == State::Reserved ? "(.*)"
                                                     : "#(.*)";
            parameterNames.push_back(std::move(name));
            name.clear();
            state = State::Outside;
        } else {
            name.push_back(c);
        }
    }
    return expression;
}

Route::Route(BindingFunctionDescriptor* function, FunctionRecord* record,
             const std::string& urlTemplate)
    : function_(function), record_(record) {
    if (!urlTemplate.empty() && urlTemplate.find('{') != std::string::npos) {
        hasPattern_ = true;
        try {
            pattern_.assign(UrlTemplateToRegex(urlTemplate, parameters_), kPatternFlags);
        } catch (const std::regex_error&) {
            // Routes are built inside the host's call, where nothing may escape: the pattern
            // stays empty and, like a matcher that runs out of room, matches no URL.
        }
    } else {
        literalPath_ = urlTemplate;
    }
}

bool Route::Match(RouteCaptures& captures, const std::string& url, std::string* decodeError) const {
    if (!hasPattern_) {
        return url == literalPath_;
    }
    std::smatch match;
    try {
        if (!std::regex_match(url, match, pattern_)) {
            return false;
        }
    } catch (const std::regex_error&) {
        return false;
    }
    for (size_t i = 1; i < match.size() && i <= parameters_.size(); ++i) {
        const std::string& name = parameters_[i - 1];
        PercentEscapeError error;
        std::string decoded = PercentDecode(match[i].str(), error);
        if (error.kind != PercentEscapeFault::None) {
            if (decodeError != nullptr) {
                *decodeError = PercentEscapeMessage(error, static_cast<size_t>(match.position(i)),
                                                    "the path parameter '" + name + "'");
            }
            return false;
        }
        captures[name] = std::move(decoded);
    }
    return true;
}

bool MatchRoutes(ApiRequest& request, const std::vector<Route>& routes) {
    bool taken = false;
    size_t takenLength = 0;
    bool takenHasParameters = false;
    for (const Route& route : routes) {
        RouteCaptures captures;
        std::string decodeError;
        const bool matched = route.Match(captures, request.url, &decodeError);
        if ((!matched && decodeError.empty()) || !MethodAccepts(route.Record(), request)) {
            continue;
        }
        const size_t length = DecodedLength(captures);
        if (taken && (!takenHasParameters || length >= takenLength)) {
            continue;
        }
        request.function = route.Function();
        request.record = route.Record();
        request.pathParameters = std::move(captures);
        request.pathError = std::move(decodeError);
        taken = true;
        takenLength = length;
        // A template route captures every parameter, an empty text included; only a route
        // without parameters captures nothing.
        takenHasParameters = !route.Parameters().empty();
        if (!takenHasParameters) {
            break;
        }
    }
    return taken;
}

}  // namespace Ostrel
