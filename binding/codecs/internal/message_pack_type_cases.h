#pragma once

#include <cstdint>

// Type bytes 0xC0-0xDF each have a case of their own, numbered from 0; the fix ranges share one
// case each after them. One table look-up and one dense switch then pick any type byte's case.
namespace Ostrel::Internal::MessagePackTypeCases {

constexpr uint8_t Case(uint8_t type) { return static_cast<uint8_t>(type - 0xC0); }
inline constexpr uint8_t kPositiveFixint = 32;
inline constexpr uint8_t kFixMap = 33;
inline constexpr uint8_t kFixArray = 34;
inline constexpr uint8_t kFixStr = 35;
inline constexpr uint8_t kNegativeFixint = 36;

struct TypeCases {
    uint8_t of[256];
};

constexpr TypeCases MakeTypeCases() {
    TypeCases cases{};
    for (uint32_t type = 0; type < 256; ++type) {
        uint8_t value = kNegativeFixint;
        if (type <= 0x7F) {
            value = kPositiveFixint;
        } else if (type <= 0x8F) {
            value = kFixMap;
        } else if (type <= 0x9F) {
            value = kFixArray;
        } else if (type <= 0xBF) {
            value = kFixStr;
        } else if (type <= 0xDF) {
            value = Case(static_cast<uint8_t>(type));
        }
        cases.of[type] = value;
    }
    return cases;
}

inline constexpr TypeCases kTypeCases = MakeTypeCases();

}  // namespace Ostrel::Internal::MessagePackTypeCases
