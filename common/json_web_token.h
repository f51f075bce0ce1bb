#pragma once

#include <string>
#include <vector>

#include "common/json_dom.h"

namespace Ostrel {

// A JSON web token (header.claims.signature, each base64url) decoded far enough to read its
// claims. The signature is kept as bytes and never verified: the token only tells the plugin what
// another plugin already checked.
//
// Decoding never fails as a whole. A missing or empty header or claims segment gives that object
// the member "error" with a null value; a segment that is not one JSON object gives it the member
// "error" with the parser's message. A missing or empty signature segment gives the signature
// kMissingSignature. Segments after the third are ignored.
class JsonWebToken {
public:
    static constexpr const char kMissingSignature[] = "NO_VALID_CRYPTO_SEGMENT_FOUND_IN_TOKEN";

    explicit JsonWebToken(std::string token) : token_(std::move(token)) {}

    // Decodes on the first call; every call returns a copy of the same claims.
    Platform::JsonObject GetClaims();

    // Does nothing once the token is decoded.
    void Decode();

    bool IsDecoded() const { return decoded_ != 0; }
    const std::string& Token() const { return token_; }
    // What Decode found; empty before it runs.
    const std::vector<std::string>& Segments() const { return segments_; }
    const std::string& HeaderText() const { return headerText_; }
    const std::string& ClaimsText() const { return claimsText_; }
    const std::string& Signature() const { return signature_; }
    const Platform::JsonObject& Header() const { return header_; }
    const Platform::JsonObject& Claims() const { return claims_; }

private:
    std::string token_;
    std::vector<std::string> segments_;
    std::string headerText_;
    std::string claimsText_;
    std::string signature_;
    Platform::JsonObject claims_;
    Platform::JsonObject header_;
    uint8_t decoded_ = 0;
};

}  // namespace Ostrel
