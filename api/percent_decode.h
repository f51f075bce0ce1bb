#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Ostrel {

// Why a text could not be percent-decoded.
enum class PercentEscapeFault : uint8_t {
    None,
    // A "%" not followed by two hexadecimal digits: read any other way it would stand for some
    // other byte, or vanish.
    Malformed,
    // "%00": wherever the decoded text is passed on as a C text it would end there, so "A%00B"
    // would mean "A".
    ZeroByte,
};

// Where decoding stopped; kind None when it did not.
struct PercentEscapeError {
    PercentEscapeFault kind = PercentEscapeFault::None;
    size_t offset = 0;  // of the escape's "%" in the text
};

// Decodes path parameters and query texts byte by byte: "%" and two hexadecimal digits give
// that byte, "+" is a space, every other byte is copied. A malformed escape or one of the zero
// byte stops the decoding at its "%": error says which and where, and the text returned is
// what came before it.
[[nodiscard]] std::string PercentDecode(const std::string& text, PercentEscapeError& error);

// The refusal of a decoding error for the caller: the escape's offset in the URL (the error's
// offset plus textOffset, where the text starts in the URL) and where it stood, as in "the path
// parameter 'lootId'".
[[nodiscard]] std::string PercentEscapeMessage(const PercentEscapeError& error, size_t textOffset,
                                               const std::string& where);

}  // namespace Ostrel
