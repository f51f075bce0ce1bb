#include "binding/codecs/internal/yaml_scalar.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "binding/codecs/internal/yaml_number.h"
#include "binding/converters/primitive_assign.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"
#include "common/format.h"

namespace Ostrel {

namespace {

constexpr const char kTagStr[] = "tag:yaml.org,2002:str";
constexpr const char kTagInt[] = "tag:yaml.org,2002:int";
constexpr const char kTagFloat[] = "tag:yaml.org,2002:float";
constexpr const char kTagBool[] = "tag:yaml.org,2002:bool";
constexpr const char kConverterName[] = "yaml";

// Which of the word tables a whole scalar text is in.
enum class YamlWord : uint8_t { None, Null, True, False };

constexpr std::string_view kNullTexts[] = {"", "~", "null", "Null", "NULL"};
constexpr std::string_view kTrueTexts[] = {"true", "True", "TRUE", "y",  "Y", "yes",
                                           "Yes",  "YES",  "on",   "On", "ON"};
constexpr std::string_view kFalseTexts[] = {"false", "False", "FALSE", "n",   "N",  "no",
                                            "No",    "NO",    "off",   "Off", "OFF"};

// The longest word and the bytes words start with: most scalars miss on one of these before
// any table is walked.
constexpr size_t kLongestWord = 5;
constexpr bool StartsAWord(char c) {
    switch (c) {
        case '~':
        case 'n':
        case 'N':
        case 't':
        case 'T':
        case 'y':
        case 'Y':
        case 'o':
        case 'O':
        case 'f':
        case 'F':
            return true;
        default:
            return false;
    }
}

template <size_t N>
bool InTable(const std::string_view (&table)[N], std::string_view text) {
    for (std::string_view entry : table) {
        if (entry == text) {
            return true;
        }
    }
    return false;
}

YamlWord FindWord(std::string_view text) {
    if (text.empty()) {
        return YamlWord::Null;
    }
    if (text.size() > kLongestWord || !StartsAWord(text[0])) {
        return YamlWord::None;
    }
    if (InTable(kNullTexts, text)) {
        return YamlWord::Null;
    }
    if (InTable(kTrueTexts, text)) {
        return YamlWord::True;
    }
    return InTable(kFalseTexts, text) ? YamlWord::False : YamlWord::None;
}

// Stores a true or false word; false for any other.
bool StoreBool(BindingProperty& target, YamlWord word) {
    if (word != YamlWord::True && word != YamlWord::False) {
        return false;
    }
    target.SetBool(word == YamlWord::True ? 1 : 0);
    return true;
}

// 2^63 and 2^64 as doubles: whole numbers at or beyond them have no 64-bit integer form.
constexpr double kSignedLimit = 9223372036854775808.0;
constexpr double kUnsignedLimit = 18446744073709551616.0;

// A plain number: whole values that a 64-bit integer holds become integers (signed when
// negative), the rest floats. Infinities are not numbers here, so "inf" and "1e999" stay text.
bool ResolvePlainNumber(BindingProperty& target, const char* text, uint32_t length) {
    if (length == 0) {
        return false;
    }
    double value = 0;
    if (!ReadWholeDouble(text, length, value) || std::isinf(value)) {
        return false;
    }
    double whole = 0;
    if (std::modf(value, &whole) == 0.0) {
        if (value < 0 && value >= -kSignedLimit) {
            target.SetSigned(static_cast<int64_t>(value));
            return true;
        }
        if (value >= 0 && value < kUnsignedLimit) {
            target.SetUnsigned(static_cast<uint64_t>(value));
            return true;
        }
    }
    target.SetDouble(value);
    return true;
}

void MakeEmpty(BindingProperty& target) { target.Destroy(); }

}  // namespace

bool ParseYamlBool(BindingProperty& target, const char* text) {
    return StoreBool(target, FindWord(text));
}

void ResolveYamlScalar(BindingResult& status, BindingProperty& target, const char* tag,
                       const char* text, uint32_t length, bool quoted) {
    // A text with a zero byte inside is no word of the tables and no number.
    const bool whole = std::strlen(text) == length;
    if (tag == nullptr) {
        if (!quoted && whole) {
            const YamlWord word = FindWord(std::string_view(text, length));
            if (word == YamlWord::Null) {
                MakeEmpty(target);
                return;
            }
            if (ResolvePlainNumber(target, text, length) || StoreBool(target, word)) {
                return;
            }
        }
        // Kept up to its first zero byte, as every text is.
        target.SetString(text, length);
        return;
    }
    if (std::strcmp(tag, kTagStr) == 0) {
        target.SetString(text, length);
        return;
    }
    if (std::strcmp(tag, kTagInt) == 0 || std::strcmp(tag, kTagFloat) == 0) {
        BindingProperty textValue;
        textValue.SetString(std::string(text, length));
        if (std::strcmp(tag, kTagFloat) == 0) {
            const double value =
                AssignFloat(status, textValue, kConverterName, -DBL_MAX, DBL_MAX, "double");
            if (status.IsOk()) {
                target.SetDouble(value);
            }
        } else if (text[0] == '-') {
            const int64_t value =
                AssignSigned(status, textValue, kConverterName, INT64_MIN, INT64_MAX, "int64_t");
            if (status.IsOk()) {
                target.SetSigned(value);
            }
        } else {
            const uint64_t value =
                AssignUnsigned(status, textValue, kConverterName, UINT64_MAX, "uint64_t");
            if (status.IsOk()) {
                target.SetUnsigned(value);
            }
        }
        return;
    }
    if (std::strcmp(tag, kTagBool) == 0) {
        if (!whole || !ParseYamlBool(target, text)) {
            MakeEmpty(target);
        }
        return;
    }
    status.SetError(Format("Unsupported YAML tag '%1'.", tag));
}

}  // namespace Ostrel
