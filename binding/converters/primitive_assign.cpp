/*
 * Turns one generic value into a native bool, number, enumeration number or string and records a
 * failure in the caller's status. Each assign first goes through Begin, which keeps an earlier
 * error and refuses an empty value, and then switches on the kind of the value. The signed,
 * unsigned and floating-point assigns share AssignNumber and differ in the range struct they pass,
 * which brings the bounds tests and the text reader. A failed call returns false, zero or an empty
 * string, so only the status tells a failure from a real zero.
 */
#include "binding/converters/primitive_assign.h"

#include <limits>

#include "binding/converters/number_parsing.h"
#include "binding/types/binding_registry.h"
#include "common/format.h"

namespace Ostrel {
namespace {

using Internal::NumberReadStatus;

constexpr const char* kRequired = "A value for '%1' is required.";
constexpr const char* kOutOfRange = "Value %1 for '%2' of type %3 is out of range";
constexpr const char* kIncorrectFormat = "Value %1 for '%2' of type %3 is in an incorrect format";
// Here %1 is the name and %3 the kind of the input, while the two formats above start with the
// value itself.
constexpr const char* kInvalidType =
    "Couldn't assign value to '%1' of type %2 because the input is of an invalid type %3.";

// 2^63 and 2^64: the first doubles beyond the 64-bit ranges. The largest 64-bit integers
// round up to them, so they must be excluded, not included, as upper bounds.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

const char* KindName(const BindingProperty& value) {
    return BindingPropertyTypeName(static_cast<uint8_t>(value.GetType()));
}

// The checks every assign starts with; false when it must return its zero.
bool Begin(BindingResult& status, const BindingProperty& value, const char*& name) {
    // name is a reference to the caller's pointer, so the caller's later messages get the empty
    // text too.
    if (name == nullptr) {
        name = "";
    }
    // An earlier error stays as it is; the first failure of a conversion is the one reported.
    if (!status.IsOk()) {
        return false;
    }
    if (value.IsEmpty()) {
        status.SetError(Format(kRequired, name));
        return false;
    }
    return true;
}

// Templated so that a signed, unsigned or floating-point number, or the original text, reaches
// Format in its own type.
template <typename Shown>
void FailOutOfRange(BindingResult& status, const Shown& shown, const char* name,
                    const char* typeName) {
    status.SetError(Format(kOutOfRange, shown, name, typeName));
}

void FailIncorrectFormat(BindingResult& status, const std::string& text, const char* name,
                         const char* typeName) {
    status.SetError(Format(kIncorrectFormat, text, name, typeName));
}

// Names the kind of the input rather than its content.
void FailInvalidType(BindingResult& status, const BindingProperty& value, const char* name,
                     const char* typeName) {
    status.SetError(Format(kInvalidType, name, typeName, KindName(value)));
}

// The range rules of one target kind. Each From* gives false when the number is out of range;
// none converts a double that lies outside the target type (that would be undefined).
struct SignedRange {
    int64_t minimum;
    int64_t maximum;

    // Both bounds are inclusive.
    bool FromSigned(int64_t number, int64_t& out) const {
        out = number;
        return number >= minimum && number <= maximum;
    }
    // Compared as unsigned numbers, without a lower test.
    bool FromUnsigned(uint64_t number, int64_t& out) const {
        out = static_cast<int64_t>(number);
        return number <= static_cast<uint64_t>(maximum);
    }
    // Truncated toward zero; NaN is out of range.
    bool FromFloat(double number, int64_t& out) const {
        // INT64_MAX has no exact double and becomes 2^63 here. With "<=" the number 2^63 would
        // pass and the cast below would be undefined, hence the strict test for that bound. A
        // bound such as 127 converts exactly and stays inclusive.
        const double high = static_cast<double>(maximum);
        const bool belowHigh = high >= kTwoTo63 ? number < high : number <= high;
        // Written as a negated "inside" test because every comparison with NaN is false, which
        // sends NaN to the refusal. The test precedes truncation: with a maximum of 127, 126.9
        // gives 126 but 127.5 is refused.
        if (!(number >= static_cast<double>(minimum) && belowHigh)) {
            return false;
        }
        out = static_cast<int64_t>(number);
        // Checked again as integers, since a large bound can round up as a double: a maximum of
        // 2^53 + 3 becomes 2^53 + 4, so that number passes the test above and is stopped here.
        return out >= minimum && out <= maximum;
    }
    static Internal::NumberRead<int64_t> Read(const char* text) {
        return Internal::ReadSignedNumber(text);
    }
};

struct UnsignedRange {
    uint64_t maximum;

    bool FromSigned(int64_t number, uint64_t& out) const {
        out = static_cast<uint64_t>(number);
        // The sign test is needed besides the maximum: -1 casts to 2^64 - 1, which would fit a
        // 64-bit maximum.
        return number >= 0 && out <= maximum;
    }
    bool FromUnsigned(uint64_t number, uint64_t& out) const {
        out = number;
        return number <= maximum;
    }
    bool FromFloat(double number, uint64_t& out) const {
        const double high = static_cast<double>(maximum);
        // UINT64_MAX rounds up to 2^64 as a double, so that bound is exclusive, as in SignedRange.
        const bool belowHigh = high >= kTwoTo64 ? number < high : number <= high;
        // Anything below zero is refused before truncation, so -0.5 fails instead of becoming 0.
        // NaN fails this test as well.
        if (!(number >= 0.0 && belowHigh)) {
            return false;
        }
        out = static_cast<uint64_t>(number);
        return out <= maximum;
    }
    // The reader reports a text with a minus sign as out of range, so "-1" gets the range message
    // and not the format one.
    static Internal::NumberRead<uint64_t> Read(const char* text) {
        return Internal::ReadUnsignedNumber(text);
    }
};

struct FloatRange {
    double minimum;
    double maximum;

    // Each bound taken as a 64-bit integer; a bound outside the 64-bit range does not limit.
    bool FromSigned(int64_t number, double& out) const {
        out = static_cast<double>(number);
        // The bound is tested against the 64-bit limits before its cast, which would be undefined
        // outside them. The comparison then runs on integers, so number is not rounded first. The
        // cast drops a fraction: a minimum of -10.5 acts as -10.
        if (minimum >= -kTwoTo63 && minimum < kTwoTo63 && number < static_cast<int64_t>(minimum)) {
            return false;
        }
        // The same for the upper bound: a maximum of 10.5 lets 10 through and refuses 11, while
        // one of 1e30 limits no 64-bit integer.
        return !(maximum >= -kTwoTo63 && maximum < kTwoTo63 &&
                 number > static_cast<int64_t>(maximum));
    }
    bool FromUnsigned(uint64_t number, double& out) const {
        out = static_cast<double>(number);
        // Must come before the cast of maximum below, because a bound of -1 or less has no
        // unsigned counterpart.
        if (maximum < 0.0) {
            return false;
        }
        return !(maximum < kTwoTo64 && number > static_cast<uint64_t>(maximum));
    }
    // NaN is neither below nor above, so it passes.
    bool FromFloat(double number, double& out) const {
        out = number;
        // An infinity is refused when the bound on its side is finite.
        return !(number < minimum || number > maximum);
    }
    static Internal::NumberRead<double> Read(const char* text) {
        return Internal::ReadFloatNumber(text);
    }
};

// A number follows the rule of its own kind, whether it came as a value or was read from a text.
template <typename Range, typename T>
bool FromNumber(const Range& range, int64_t number, T& out) {
    return range.FromSigned(number, out);
}
template <typename Range, typename T>
bool FromNumber(const Range& range, uint64_t number, T& out) {
    return range.FromUnsigned(number, out);
}
template <typename Range, typename T>
bool FromNumber(const Range& range, double number, T& out) {
    return range.FromFloat(number, out);
}

// The reading every numeric assign shares: the kind decides the rule, the range the bounds.
// The message quotes the number as it came: in decimal, as Format prints a double, or the text.
template <typename T, typename Range>
T AssignNumber(BindingResult& status, const BindingProperty& value, const char* name,
               const char* typeName, const Range& range) {
    // On failure the status is already set or was set before, so there is nothing more to report.
    if (!Begin(status, value, name)) {
        return T{};
    }
    T result{};
    bool inRange = false;
    // The static type of number picks the FromNumber overload, and with it the From* rule of the
    // range.
    auto fromValue = [&](auto number) {
        inRange = FromNumber(range, number, result);
        if (!inRange) {
            FailOutOfRange(status, number, name, typeName);
        }
    };
    switch (value.GetType()) {
        case BindingPropertyType::Signed:
            fromValue(value.GetSigned());
            break;
        case BindingPropertyType::Enum:
            // The cast puts an enumeration number under the signed rule, so a negative one is
            // refused by an unsigned target.
            fromValue(static_cast<int64_t>(value.GetEnum()->value));
            break;
        case BindingPropertyType::Unsigned:
            fromValue(value.GetUnsigned());
            break;
        case BindingPropertyType::Float:
            fromValue(value.GetDouble());
            break;
        case BindingPropertyType::String: {
            const std::string& text = value.GetString();
            // The target decides how a text is read, not the look of the text. For an integer
            // target "1.5" stops at the point and is a format error, although a Float value of 1.5
            // would be truncated to 1.
            const auto read = Range::Read(text.c_str());
            if (read.status == NumberReadStatus::Leftover) {
                FailIncorrectFormat(status, text, name, typeName);
                break;
            }
            // Two steps can find a number out of range: the reader for what 64 bits or a double
            // cannot hold, then the target's bounds. "300" for a maximum of 127 reads well and
            // fails in the second step. After a reader failure, result is left untouched.
            inRange = read.status == NumberReadStatus::Ok && FromNumber(range, read.value, result);
            if (!inRange) {
                FailOutOfRange(status, text, name, typeName);
            }
            break;
        }
        // Bool values, collections and structures end here; a bool is not taken as 0 or 1.
        default:
            FailInvalidType(status, value, name, typeName);
            break;
    }
    // The From* functions may write result before they refuse the number, so a refused number is
    // replaced by zero here.
    return inRange ? result : T{};
}

constexpr const char* kNotValidEnum = "%1 is not a valid %2 enumeration value for '%3'.";

}  // namespace

// Accepts a bool value or exactly one of four lower-case texts. Numbers are refused: the text "1"
// gives true, the integer 1 fails.
bool AssignBool(BindingResult& status, const BindingProperty& value, const char* name) {
    if (!Begin(status, value, name)) {
        return false;
    }
    switch (value.GetType()) {
        case BindingPropertyType::Bool:
            return value.GetBool() != 0;
        case BindingPropertyType::String: {
            const std::string& text = value.GetString();
            if (text == "1" || text == "true") {
                return true;
            }
            // "0" and "false" skip the error and share the return below with the failure, so only
            // the status separates them.
            if (text != "0" && text != "false") {
                status.SetError(
                    Format("Value %1 for '%2' of type bool is in an incorrect format. Options are "
                           "\"true\", \"false\", \"1\", \"0\".",
                           text, name));
            }
            return false;
        }
        default:
            status.SetError(Format(
                "Couldn't assign value to '%1' of type bool because the input is of an invalid "
                "type %2.",
                name, KindName(value)));
            return false;
    }
}

// Both bounds are inclusive and typeName only appears in messages. A caller that passes the limits
// of a narrower type can narrow the result without loss.
int64_t AssignSigned(BindingResult& status, const BindingProperty& value, const char* name,
                     int64_t minimum, int64_t maximum, const char* typeName) {
    return AssignNumber<int64_t>(status, value, name, typeName, SignedRange{minimum, maximum});
}

uint64_t AssignUnsigned(BindingResult& status, const BindingProperty& value, const char* name,
                        uint64_t maximum, const char* typeName) {
    return AssignNumber<uint64_t>(status, value, name, typeName, UnsignedRange{maximum});
}

// An integer input is checked against these bounds as an integer, a Float value or a text as a
// double.
double AssignFloat(BindingResult& status, const BindingProperty& value, const char* name,
                   double minimum, double maximum, const char* typeName) {
    return AssignNumber<double>(status, value, name, typeName, FloatRange{minimum, maximum});
}

// Gives the number of an enumerator of enumType, found by number or, for a text, by name first.
uint32_t AssignEnum(BindingResult& status, const BindingProperty& value, const char* name,
                    const BindingTypeDescriptor* enumType) {
    if (!Begin(status, value, name)) {
        return 0;
    }
    // Without a descriptor no number is valid, so every input that gets past Begin fails; this
    // word then stands in for the type's name in messages.
    const char* enumName = enumType != nullptr ? enumType->name.c_str() : "unregistered";
    auto isValid = [enumType](uint64_t number) {
        return enumType != nullptr && enumType->HasValue(static_cast<uint32_t>(number));
    };
    switch (value.GetType()) {
        case BindingPropertyType::Signed: {
            const int64_t number = value.GetSigned();
            if (isValid(static_cast<uint64_t>(number))) {
                return static_cast<uint32_t>(number);
            }
            status.SetError(Format(kNotValidEnum, number, enumName, name));
            return 0;
        }
        case BindingPropertyType::Unsigned: {
            const uint64_t number = value.GetUnsigned();
            if (isValid(number)) {
                return static_cast<uint32_t>(number);
            }
            status.SetError(Format(kNotValidEnum, number, enumName, name));
            return 0;
        }
        case BindingPropertyType::String: {
            const std::string& text = value.GetString();
            // Names are looked up before the text is tried as a number, so a matching name decides
            // the result.
            if (enumType != nullptr) {
                auto named = enumType->values.find(text);
                if (named != enumType->values.end()) {
                    return named->second.value;
                }
            }
            // A separate result keeps the number reader's error out of status. A text that is
            // neither a name nor a number, or is an undeclared number, gets the enumeration
            // message below.
            BindingResult numeric;
            const int64_t number =
                AssignSigned(numeric, value, name, std::numeric_limits<int64_t>::min(),
                             std::numeric_limits<int64_t>::max(), enumName);
            if (numeric.IsOk() && isValid(static_cast<uint64_t>(number))) {
                return static_cast<uint32_t>(number);
            }
            status.SetError(Format(kNotValidEnum, text, enumName, name));
            return 0;
        }
        // Only the number counts: it must be declared in enumType, and the enumeration type the
        // value itself carries is not compared.
        case BindingPropertyType::Enum: {
            const int32_t number = value.GetEnum()->value;
            if (isValid(static_cast<uint32_t>(number))) {
                return static_cast<uint32_t>(number);
            }
            status.SetError(Format(kNotValidEnum, number, enumName, name));
            return 0;
        }
        default:
            status.SetError(Format(
                "Couldn't assign value to '%1' of enum type because the input is of an invalid "
                "type %2.",
                name, KindName(value)));
            return 0;
    }
}

// Gives a copy of a text, or the name of an enumeration value. Numbers and bools are refused, not
// printed.
std::string AssignString(BindingResult& status, const BindingProperty& value, const char* name,
                         const BindingRegistry* registry) {
    if (!Begin(status, value, name)) {
        return {};
    }
    switch (value.GetType()) {
        case BindingPropertyType::String:
            return value.GetString();
        case BindingPropertyType::Enum: {
            // The name comes from the type the value carries, looked up with the help of the
            // registry, as this function gets no target type.
            const BindingEnumValue* enumValue = value.GetEnum();
            const char* valueName = BindingRegistry::EnumValueName(
                enumValue->type, static_cast<uint32_t>(enumValue->value), registry);
            // Null means that the number has no name in that type; it then fails rather than being
            // written as digits.
            if (valueName != nullptr) {
                return valueName;
            }
            status.SetError(Format("%1 is not a valid enumeration value for '%2'.",
                                   static_cast<int>(enumValue->value), name));
            return {};
        }
        default:
            status.SetError(
                Format("Couldn't assign value to '%1' because the input is not a string.", name));
            return {};
    }
}

}  // namespace Ostrel
