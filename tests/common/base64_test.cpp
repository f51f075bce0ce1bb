#include "common/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace Ostrel {
namespace {

std::string Encode(const std::string& bytes) {
    return Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<uint32_t>(bytes.size()));
}

TEST(Base64Test, AlphabetIsTheStandardOne) {
    EXPECT_EQ(Base64Alphabet(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

TEST(Base64Test, EncodesAndDecodesReferenceVectors) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFF\xFE\x3F", 4), "AP/+Pw=="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64Test, RoundTripsEveryByteValue) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    for (size_t length = 0; length <= bytes.size(); length += 37) {
        const std::string part = bytes.substr(bytes.size() - length);
        const std::string text = Encode(part);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(Base64Decode(text), part);
    }
}

TEST(Base64Test, DecodeStopsSilentlyAtTheFirstStranger) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"Zm9v YmFy", "foo"},  // a blank and everything after it is ignored
        {"Zm9v\nYmFy", "foo"},
        {"Zm9=YmFy", "fo"},  // "=" ends the input even mid-text
        {"Zm", "f"},         // two characters yield one byte
        {"Zm9", "fo"},       // three yield two
        {"Zm9vY", "foo"},    // a single leftover yields nothing
        {"Z", ""},
        {"Zm9v-_", "foo"},  // the URL-safe characters are strangers here
        {"Zm\x80"
         "9v",
         "f"},        // so is a byte above 127
        {"Zh", "f"},  // the unused low bits are dropped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64Test, UrlDecodePadsAndMapsTheUrlAlphabet) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"Zm9vYg", "foob"},    // length 6: "==" appended
        {"Zm9vYmE", "fooba"},  // length 7: "=" appended
        {"Zm9vY", "foo"},      // length 5: nothing appended
        {"Zm9vYmFy", "foobar"},
        {"AP_-Pw", std::string("\0\xFF\xFE\x3F", 4)},
        {"AP/+Pw==", std::string("\0\xFF\xFE\x3F", 4)},  // the standard form is read too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64UrlDecode(c.text), c.bytes) << c.text;
    }
}

}  // namespace
}  // namespace Ostrel
