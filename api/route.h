#pragma once

// Routes: the matchable form of a function's URL template.
//
// Template grammar: a path with parameters in braces. "{name}" matches one segment (no "/"),
// "{+name}" any text including "/", "{#name}" a "#" followed by any text. A template without "{"
// is a literal path and matches only the identical URL (an empty one only the empty URL). Matching
// always covers the whole URL text it is given, a query suffix included.
//
// A route is built for every call from the called function's record and lives for that call; it
// keeps pointers to the descriptor and record, which the router owns.

#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/api_request.h"

namespace Ostrel {

struct BindingFunctionDescriptor;
struct FunctionRecord;

using RouteCaptures = std::unordered_map<std::string, std::string>;

class Route {
public:
    Route(BindingFunctionDescriptor* function, FunctionRecord* record,
          const std::string& urlTemplate);

    // Whether the whole url matches; a template route then puts each parameter's text, percent
    // decoded, into captures under its name (a later parameter of the same name wins). A
    // parameter that cannot be decoded (percent_decode.h) makes it false as well; decodeError,
    // when given, then holds the refusal, which tells it from a URL that does not match.
    [[nodiscard]] bool Match(RouteCaptures& captures, const std::string& url,
                             std::string* decodeError = nullptr) const;

    [[nodiscard]] BindingFunctionDescriptor* Function() const { return function_; }
    [[nodiscard]] FunctionRecord* Record() const { return record_; }
    // The template when it has no parameters; empty otherwise.
    [[nodiscard]] const std::string& LiteralPath() const { return literalPath_; }
    // In order of appearance; the i-th name belongs to capture group i + 1.
    [[nodiscard]] const std::vector<std::string>& Parameters() const { return parameters_; }

private:
    bool MatchPieces(RouteCaptures& captures, const std::string& url,
                     std::string* decodeError) const;

    BindingFunctionDescriptor* function_;
    FunctionRecord* record_;
    std::string literalPath_;
    std::regex pattern_;
    bool hasPattern_ = false;
    std::vector<std::string> parameters_;
    // A template whose parameters are all simple, each followed by the end or by text that
    // starts with "/", matches through its literal pieces (one more than parameters) without the
    // expression: such a parameter's group can only take the run up to the next "/".
    std::vector<std::string> pieces_;
};

// The ECMAScript expression of a template, with the parameter names in order of appearance.
// Outside braces the characters ^ $ . * + ? ( ) [ ] | \ (and a stray "}") are escaped; every
// other character stands for itself.
[[nodiscard]] std::string UrlTemplateToRegex(const std::string& urlTemplate,
                                             std::vector<std::string>& parameterNames);

// Picks the route for the request among those whose URL and method match, in list order: a
// literal match ends the search; a later template match replaces the taken one when that one has
// parameters and the new one's decoded parameter texts are shorter in total. Fills the request's
// function, record and path parameters; false when no route matched. A route whose URL matches
// but whose parameters cannot be decoded is taken like the others, with the refusal in the
// request's pathError.
[[nodiscard]] bool MatchRoutes(ApiRequest& request, const std::vector<Route>& routes);

}  // namespace Ostrel
