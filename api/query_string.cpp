#include "api/query_string.h"

#include "api/percent_decode.h"
#include "common/strings.h"

namespace Ostrel {

bool ParseQueryString(QueryArguments& out, const std::string& query, std::string& error,
                      size_t offset) {
    size_t start = offset;
    for (const std::string& piece : SplitString(query, "&")) {
        const size_t equals = piece.find('=');
        PercentEscapeError escape;
        std::string name = PercentDecode(piece.substr(0, equals), escape);
        if (escape.kind != PercentEscapeFault::None) {
            error = PercentEscapeMessage(escape, start, "the name of a query argument");
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = PercentDecode(piece.substr(equals + 1), escape);
            if (escape.kind != PercentEscapeFault::None) {
                error = PercentEscapeMessage(escape, start + equals + 1,
                                             "the query argument '" + name + "'");
                return false;
            }
        }
        out.insert_or_assign(std::move(name), std::move(value));
        start += piece.size() + 1;
    }
    return true;
}

}  // namespace Ostrel
