/*
 * Turns query text into a map of names to values, splitting before it decodes so that an encoded
 * "&" or "=" stays inside its name or value.
 */
#include "api/query_string.h"

#include "api/percent_decode.h"
#include "common/strings.h"

namespace Ostrel {

void ParseQueryString(QueryArguments& out, const std::string& query) {
    for (const std::string& piece : SplitString(query, "&")) {
        const size_t equals = piece.find('=');
        // Without "=", equals is npos and substr takes the whole piece.
        std::string name = PercentDecode(piece.substr(0, equals));
        std::string value =
            equals == std::string::npos ? std::string() : PercentDecode(piece.substr(equals + 1));
        out.insert_or_assign(std::move(name), std::move(value));
    }
}

}  // namespace Ostrel
