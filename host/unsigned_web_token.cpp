/*
 * Turns claims into three-part tokens and swaps them into values that declare them.
 * ResolveWebTokens walks the types under "$webTokens"; each claims value becomes JSON text, and
 * header and claims are encoded separately before being joined with dots. The closing dot marks
 * the empty third part.
 */
#include "host/unsigned_web_token.h"

#include "binding/codecs/json_writer.h"
#include "common/base64.h"

namespace Ostrel::Host {

std::string Base64UrlEncode(const std::string& bytes) {
    std::string text = Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()),
                                    static_cast<uint32_t>(bytes.size()));
    // Padding goes first, then the two characters that differ: the bytes FB FF encode as "+/8="
    // and come out as "-_8".
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
    }
    return text;
}

std::string MakeUnsignedWebTokenFromText(const std::string& claimsText) {
    return Base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + Base64UrlEncode(claimsText) +
           ".";
}

std::string MakeUnsignedWebToken(const BindingProperty& claims) {
    return MakeUnsignedWebTokenFromText(ToJson(claims, nullptr, nullptr));
}

void ResolveWebTokens(BindingProperty& value) {
    if (!value.HasMember("$webTokens")) {
        return;
    }
    BindingProperty tokens;
    tokens.MakeStructure();
    const BindingProperty& claims = value.FindMember("$webTokens");
    for (auto type = claims.MemberBegin(); type != claims.MemberEnd(); ++type) {
        tokens[type->first->text].SetString(MakeUnsignedWebToken(type->second));
    }
    // claims was obtained from value, so the tokens are gathered separately and value is replaced
    // only after the loop.
    value = std::move(tokens);
}

}  // namespace Ostrel::Host
