/*
 * Turns bytes into padded base64 text, three bytes to four characters at a time, then handles the
 * one or two bytes left over.
 */
#include "binding/internal/base64_text.h"

namespace Ostrel::internal {

std::string EncodeBase64Text(const uint8_t* bytes, size_t size) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Rounds up to whole groups: 4 bytes need 8 characters.
    text.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kAlphabet[group >> 18];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += kAlphabet[group & 0x3F];
    }
    // Missing bytes count as zero bits: a lone 0xFF gives "/w==", while two bytes end in one "=".
    if (i < size) {
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (i + 1 < size) {
            group |= uint32_t{bytes[i + 1]} << 8;
        }
        text += kAlphabet[group >> 18];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += i + 1 < size ? kAlphabet[(group >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

}  // namespace Ostrel::internal
