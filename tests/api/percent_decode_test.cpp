#include "api/percent_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace Ostrel {
namespace {

TEST(PercentDecodeTest, DecodesByteByByte) {
    struct Case {
        std::string text;
        std::string decoded;
    };
    const Case cases[] = {
        {"%41", "A"},
        {"%4a%4A", "JJ"},
        {"x%20y", "x y"},
        {"a+b", "a b"},
        {"%2B", "+"},  // an encoded plus stays a plus
        {"%zz", std::string(1, '\x10')},
        {"%4z", std::string(1, '\x50')},
        {"%z4", std::string(1, '\x04')},
        {"%ff%00x", std::string("\xFF\0x", 3)},
        {"%4", "4"},  // too short: the "%" goes, the rest is copied
        {"ab%", "ab"},
        {"%%41",
         "\x04"
         "1"},  // "%%4" is one escape, "1" is copied
        {"%41%", "A"},
        {"%+41", std::string(1, '\x04') + "1"},  // "+" inside an escape is a digit worth 16
        {"", ""},
        {"plain/path", "plain/path"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentDecode(c.text), c.decoded) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace Ostrel
