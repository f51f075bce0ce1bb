/*
 * Turns bytes into base64 text and back through one pair of lookup tables, the alphabet and its
 * inverse, which are built together and only read afterwards. The encoder packs three bytes into a
 * 24-bit group and cuts it into four 6-bit indexes; the decoder gathers four indexes and cuts the
 * group into three bytes. The URL-safe decoder translates a copy of its input to the standard
 * alphabet and leaves the rest to the standard decoder.
 */
#include "common/base64.h"

#include <array>

namespace Ostrel {
namespace {

constexpr int8_t kNotInAlphabet = -1;

struct Base64Tables {
    std::string alphabet;
    std::array<int8_t, 256> indexOf;

    Base64Tables() : alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") {
        indexOf.fill(kNotInAlphabet);
        for (size_t i = 0; i < alphabet.size(); ++i) {
            indexOf[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
        }
    }
};

// The language runs this initialisation once, even when several threads make the first call
// together.
const Base64Tables& Tables() {
    static const Base64Tables tables;
    return tables;
}

}  // namespace

const std::string& Base64Alphabet() { return Tables().alphabet; }

std::string Base64Encode(const uint8_t* data, uint32_t length) {
    const std::string& alphabet = Tables().alphabet;
    std::string text;
    text.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    uint32_t i = 0;
    // i never passes length, so the subtraction cannot wrap, whereas i + 3 could for a length near
    // UINT32_MAX.
    for (; length - i >= 3; i += 3) {
        const uint32_t group =
            (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | uint32_t{data[i + 2]};
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }
    const uint32_t rest = length - i;
    if (rest > 0) {
        // Absent bytes count as zero. The single byte 0x4D gives the group 0x4D0000, hence indexes
        // 19 and 16 and the text "TQ==".
        const uint32_t group =
            (uint32_t{data[i]} << 16) | (rest == 2 ? uint32_t{data[i + 1]} << 8 : 0u);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::string Base64Decode(const std::string& text) {
    const std::array<int8_t, 256>& indexOf = Tables().indexOf;
    std::string bytes;
    bytes.reserve((text.size() + 3) / 4 * 3);
    uint32_t group = 0;
    int collected = 0;
    for (char c : text) {
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
        const int8_t index = indexOf[static_cast<unsigned char>(c)];
        if (index == kNotInAlphabet) {
            break;  // "=" and every other stranger end the input
        }
        group = (group << 6) | static_cast<uint32_t>(index);
        if (++collected == 4) {
            bytes += static_cast<char>(group >> 16);
            bytes += static_cast<char>(group >> 8);
            bytes += static_cast<char>(group);
            group = 0;
            collected = 0;
        }
    }
    // The missing characters of a partial group count as zero bits.
    if (collected == 2) {
        // Two characters carry 12 bits, the last 4 of them fill: "TQ" collects 0x4D0, and the
        // shift leaves 0x4D.
        bytes += static_cast<char>(group >> 4);
    } else if (collected == 3) {
        bytes += static_cast<char>(group >> 10);
        bytes += static_cast<char>(group >> 2);
    }
    return bytes;
}

std::string Base64UrlDecode(const std::string& text) {
    std::string standard = text;
    for (char& c : standard) {
        if (c == '-') {
            c = '+';
        } else if (c == '_') {
            c = '/';
        }
    }
    if (standard.size() % 4 == 2) {
        standard += "==";
    } else if (standard.size() % 4 == 3) {
        standard += '=';
    }
    return Base64Decode(standard);
}

}  // namespace Ostrel
