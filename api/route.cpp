#include "api/route.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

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

// Splits a template into its literal pieces and parameter names the way UrlTemplateToRegex reads
// it; false for a template that needs the expression: a reserved or fragment parameter, one left
// open, or one followed by anything but the end or a "/".
bool SplitSimpleTemplate(const std::string& urlTemplate, std::vector<std::string>& pieces,
                         std::vector<std::string>& names) {
    pieces.assign(1, std::string());
    bool inside = false;
    bool opened = false;
    std::string name;
    for (char c : urlTemplate) {
        if (!inside) {
            if (c == '{') {
                inside = true;
                opened = true;
                name.clear();
            } else {
                pieces.back().push_back(c);
            }
            continue;
        }
        if (opened && (c == '+' || c == '#')) {
            return false;
        }
        opened = false;
        if (c == '}') {
            names.push_back(std::move(name));
            name.clear();
            pieces.emplace_back();
            inside = false;
        } else {
            name.push_back(c);
        }
    }
    if (inside) {
        return false;
    }
    for (size_t i = 1; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        if ((!last || !pieces[i].empty()) && (pieces[i].empty() || pieces[i][0] != '/')) {
            return false;
        }
    }
    return true;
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
        if (SplitSimpleTemplate(urlTemplate, pieces_, parameters_)) {
            return;
        }
        pieces_.clear();
        parameters_.clear();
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
    if (!pieces_.empty()) {
        return MatchPieces(captures, url, decodeError);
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

bool Route::MatchPieces(RouteCaptures& captures, const std::string& url,
                        std::string* decodeError) const {
    // The first walk only matches; the second, of a URL known to match, decodes the parameters
    // in their order as the expression's groups are.
    for (bool decode : {false, true}) {
        if (url.compare(0, pieces_[0].size(), pieces_[0]) != 0) {
            return false;
        }
        size_t at = pieces_[0].size();
        for (size_t i = 1; i < pieces_.size(); ++i) {
            const size_t end = std::min(url.find('/', at), url.size());
            const std::string& piece = pieces_[i];
            if (url.compare(end, piece.size(), piece) != 0) {
                return false;
            }
            if (decode) {
                const std::string& name = parameters_[i - 1];
                PercentEscapeError error;
                std::string decoded = PercentDecode(url.substr(at, end - at), error);
                if (error.kind != PercentEscapeFault::None) {
                    if (decodeError != nullptr) {
                        *decodeError =
                            PercentEscapeMessage(error, at, "the path parameter '" + name + "'");
                    }
                    return false;
                }
                captures[name] = std::move(decoded);
            }
            at = end + piece.size();
        }
        if (at != url.size()) {
            return false;
        }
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
