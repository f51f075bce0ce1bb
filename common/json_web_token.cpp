/*
 * Splits a token at its dots and decodes the first two segments as JSON objects and the third as
 * the signature bytes. The work is done on the first request and kept in the members.
 */
#include "common/json_web_token.h"

#include "common/base64.h"
#include "common/strings.h"

namespace Ostrel {
namespace {

// Fills object from one segment, or leaves only the "error" member in it.
void DecodeSegment(const std::vector<std::string>& segments, size_t index, std::string& text,
                   Platform::JsonObject& object) {
    object = Platform::JsonObject();
    if (index >= segments.size() || segments[index].empty()) {
        object.Insert("error", nullptr);
        return;
    }
    text = Base64UrlDecode(segments[index]);
    try {
        // A throw comes before the assignment, so the object is still empty when the message is
        // added.
        object = Platform::ParseJsonObject(text);
    } catch (const Platform::JsonParseError& error) {
        object.Insert("error", error.what());
    }
}

}  // namespace

Platform::JsonObject JsonWebToken::GetClaims() {
    Decode();
    return claims_;
}

void JsonWebToken::Decode() {
    if (decoded_ != 0) {
        return;
    }
    segments_ = SplitString(token_, ".");
    DecodeSegment(segments_, 0, headerText_, header_);
    DecodeSegment(segments_, 1, claimsText_, claims_);
    if (segments_.size() > 2 && !segments_[2].empty()) {
        signature_ = Base64UrlDecode(segments_[2]);
    } else {
        signature_ = kMissingSignature;
    }
    // Set last, so an exception on the way makes the next call decode again.
    decoded_ = 1;
}

}  // namespace Ostrel
