/*
 * Splits URLs into segments, matches them against exported templates and renders responses as
 * text. Matching compares segments on both sides, so doubled or trailing slashes make no
 * difference.
 */
#include "host/front_end.h"

#include "binding/codecs/json_writer.h"

namespace Ostrel::Host {

// Without a "?", find gives npos and substr keeps the whole text.
std::string UrlPath(const std::string& url) { return url.substr(0, url.find('?')); }

std::vector<std::string> PathSegments(const std::string& path) {
    std::vector<std::string> segments;
    size_t start = 0;
    // The last piece sets end to the path's size, so start becomes size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            segments.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return segments;
}

Method MethodFromName(const std::string& name) {
    // Other is the exclusive bound, so it is reached only as the fallback.
    for (uint32_t code = 1; code < static_cast<uint32_t>(Method::Other); ++code) {
        if (name == HttpMethodName(code)) {
            return static_cast<Method>(code);
        }
    }
    return Method::Other;
}

std::string FrontEndResponse::BodyJson() const { return ToJson(body, nullptr, nullptr); }

std::string FrontEndResponse::Summary() const {
    if (!routed) {
        return "not routed";
    }
    std::string summary = std::to_string(status);
    if (failed) {
        return summary + " error: " + error;
    }
    std::string json = BodyJson();
    return json.empty() ? summary : summary + " " + json;
}

int MatchUrlTemplate(const std::string& urlTemplate, const std::string& url) {
    std::vector<std::string> pattern = PathSegments(urlTemplate);
    std::vector<std::string> path = PathSegments(UrlPath(url));
    if (pattern.size() != path.size()) {
        return -1;
    }
    int literals = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const std::string& piece = pattern[i];
        // A placeholder adds nothing to the score: for "/a/b" the template "/a/{id}" gives 1 and
        // "/a/b" gives 2.
        if (piece.size() >= 2 && piece.front() == '{' && piece.back() == '}') {
            continue;
        }
        if (piece != path[i]) {
            return -1;
        }
        ++literals;
    }
    return literals;
}

}  // namespace Ostrel::Host
