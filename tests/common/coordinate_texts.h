#pragma once

// Number texts like those of a geometry corpus, for tests of number reading: a fixed sequence,
// the same on every run.

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::Testing {

// 15 to 17 significant digits, one to three of them before the point, a sign now and then, and
// an exponent in one of eight.
inline std::vector<std::string> CoordinateTexts(uint32_t count) {
    std::vector<std::string> texts;
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t bits = next();
        const int digits = 15 + static_cast<int>(bits % 3);
        const int whole = 1 + static_cast<int>((bits >> 8) % 3);
        std::string text = (bits >> 16) % 4 == 0 ? "-" : "";
        text += static_cast<char>('1' + (bits >> 20) % 9);
        uint64_t more = next();
        for (int d = 1; d < digits; ++d) {
            if (d == whole) {
                text += '.';
            }
            text += static_cast<char>('0' + more % 10);
            more /= 10;
            if (more == 0) {
                more = next();
            }
        }
        if ((bits >> 24) % 8 == 0) {
            text += "e" + std::to_string(static_cast<int>((bits >> 28) % 60) - 30);
        }
        texts.push_back(text);
    }
    return texts;
}

}  // namespace Ostrel::Testing
