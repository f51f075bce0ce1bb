/*
 * Converts a BindingProperty into a bool, integer, float, enum number or string, and reports
 * failures through the BindingResult passed in. Each assign function first calls Begin and then
 * switches on the type the property holds. A failed conversion sets a message and returns zero,
 * false or an empty string; since these can also be real results, callers must look at the status
 * to tell them apart. An error already present makes the function return at once, so several
 * assigns can share one status and keep the first failure.
 */
#include "binding/primitive_assign.h"

#include <limits>

#include "binding/binding_registry.h"
#include "binding/internal/number_parsing.h"
#include "common/format.h"

namespace Ostrel {
namespace {

using Internal::NumberReadStatus;

constexpr const char* kRequired = "A value for '%1' is required.";
constexpr const char* kOutOfRange = "Value %1 for '%2' of type %3 is out of range";
constexpr const char* kIncorrectFormat = "Value %1 for '%2' of type %3 is in an incorrect format";
// The placeholders follow the order of the arguments to Format. Here the name comes first, unlike
// in the two messages above, which start with the value.
constexpr const char* kInvalidType =
    "Couldn't assign value to '%1' of type %2 because the input is of an invalid type %3.";

// 2^63 and 2^64: the first doubles beyond the 64-bit ranges. The largest 64-bit integers
// round up to them, so they must be excluded, not included, as upper bounds.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Gives the type name of the input for the error messages, looked up by its numeric tag.
const char* KindName(const BindingProperty& value) {
    return BindingPropertyTypeName(static_cast<uint8_t>(value.GetType()));
}

// The checks every assign starts with; false when it must return its zero.
bool Begin(BindingResult& status, const BindingProperty& value, const char*& name) {
    // The pointer is taken by reference, so this also replaces the caller's own name, and the
    // messages built after Begin have a string to show.
    if (name == nullptr) {
        name = "";
    }
    // Tested before emptiness, so that a missing value does not replace an earlier error.
    if (!status.IsOk()) {
        return false;
    }
    if (value.IsEmpty()) {
        status.SetError(Format(kRequired, name));
        return false;
    }
    return true;
}

// A template because the value shown may be a signed or unsigned number, a double, or the text as
// it was given.
template <typename Shown>
void FailOutOfRange(BindingResult& status, const Shown& shown, const char* name,
                    const char* typeName) {
    status.SetError(Format(kOutOfRange, shown, name, typeName));
}

void FailIncorrectFormat(BindingResult& status, const std::string& text, const char* name,
                         const char* typeName) {
    status.SetError(Format(kIncorrectFormat, text, name, typeName));
}

// Takes the whole property because the message tells its type, not its content.
void FailInvalidType(BindingResult& status, const BindingProperty& value, const char* name,
                     const char* typeName) {
    status.SetError(Format(kInvalidType, name, typeName, KindName(value)));
}

// Whether a finite double lies within [minimum, maximum] of an integer type once truncated,
// without ever converting an out-of-range double (which is undefined).
bool SignedFloatInRange(double value, int64_t minimum, int64_t maximum, int64_t& truncated) {
    const double low = static_cast<double>(minimum);
    const double high = static_cast<double>(maximum);
    // A maximum of 2^63 - 1 becomes 2^63 as a double, and casting that to int64_t would be
    // undefined, so the comparison must then be strict. For a maximum of 127 the double is exact
    // and 127.0 passes.
    const bool belowHigh = high >= kTwoTo63 ? value < high : value <= high;
    if (!(value >= low && belowHigh)) {
        return false;  // a NaN fails here too
    }
    truncated = static_cast<int64_t>(value);
    // Above 2^53 doubles are coarser than integers, so the bounds are tested again as integers. A
    // maximum of 2^53 + 3 rounds to 2^53 + 4 as a double; the value 2^53 + 4 passes the first test
    // and is stopped here.
    return truncated >= minimum && truncated <= maximum;
}

// Works as SignedFloatInRange does, with zero as the fixed lower bound. The condition is written
// as a negated "in range" test so that a NaN, which compares false with everything, is rejected
// before the cast.
bool UnsignedFloatInRange(double value, uint64_t maximum, uint64_t& truncated) {
    const double high = static_cast<double>(maximum);
    const bool belowHigh = high >= kTwoTo64 ? value < high : value <= high;
    if (!(value >= 0.0 && belowHigh)) {
        return false;
    }
    truncated = static_cast<uint64_t>(value);
    return truncated <= maximum;
}

// A signed number against float bounds, each bound taken as a 64-bit integer; a bound outside
// the 64-bit range does not limit.
bool SignedWithinFloatBounds(int64_t value, double minimum, double maximum) {
    // The first two comparisons guard the cast, which is undefined for a bound such as -3.4e38.
    // -2^63 itself is let through because int64_t can hold it. The cast drops the fraction, so a
    // minimum of -1.5 acts as -1.
    if (minimum >= -kTwoTo63 && minimum < kTwoTo63 && value < static_cast<int64_t>(minimum)) {
        return false;
    }
    if (maximum >= -kTwoTo63 && maximum < kTwoTo63 && value > static_cast<int64_t>(maximum)) {
        return false;
    }
    return true;
}

bool UnsignedWithinFloatBound(uint64_t value, double maximum) {
    // A negative maximum excludes every unsigned number, and returning here also keeps it away
    // from the cast below.
    if (maximum < 0.0) {
        return false;
    }
    // A bound of 2^64 or more cannot exclude a uint64_t, so the cast is skipped for it. With a
    // maximum of 100.0, 100 passes and 101 fails.
    return !(maximum < kTwoTo64 && value > static_cast<uint64_t>(maximum));
}

// Used for numeric and text input alike, so the first placeholder may show either.
constexpr const char* kNotValidEnum = "%1 is not a valid %2 enumeration value for '%3'.";

}  // namespace

// Accepts a Bool or one of four exact, case-sensitive texts. Numbers are not read as flags: a
// Signed 1 ends in the default case with an error.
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
            // "0" and "false" skip the error and reach the same return, so only the status
            // separates them from bad text.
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

// Both bounds are inclusive and belong to the caller's target type, whose name is used only in
// messages. With -128 and 127, a Signed 200, a Float 200.0 and the text "200" all end in the out
// of range error.
int64_t AssignSigned(BindingResult& status, const BindingProperty& value, const char* name,
                     int64_t minimum, int64_t maximum, const char* typeName) {
    if (!Begin(status, value, name)) {
        return 0;
    }
    switch (value.GetType()) {
        case BindingPropertyType::Signed:
        case BindingPropertyType::Enum: {
            // An enum counts as its number, widened to 64 bits so that one range check serves both
            // types.
            const int64_t number = value.GetType() == BindingPropertyType::Signed
                                       ? value.GetSigned()
                                       : static_cast<int64_t>(value.GetEnum()->value);
            if (number < minimum || number > maximum) {
                FailOutOfRange(status, number, name, typeName);
                return 0;
            }
            return number;
        }
        case BindingPropertyType::Unsigned: {
            const uint64_t number = value.GetUnsigned();
            // Compared as unsigned, so that 2^63 is seen as too large instead of turning negative.
            // This relies on a maximum of zero or more; the minimum is not consulted here.
            if (number > static_cast<uint64_t>(maximum)) {
                FailOutOfRange(status, number, name, typeName);
                return 0;
            }
            return static_cast<int64_t>(number);
        }
        case BindingPropertyType::Float: {
            const double number = value.GetDouble();
            int64_t truncated = 0;
            if (!SignedFloatInRange(number, minimum, maximum, truncated)) {
                FailOutOfRange(status, number, name, typeName);
                return 0;
            }
            return truncated;
        }
        case BindingPropertyType::String: {
            const std::string& text = value.GetString();
            const Internal::NumberRead<int64_t> read = Internal::ReadSignedNumber(text.c_str());
            // The format error is decided first. After that comes the parser's own overflow
            // status, and only without one is the parsed value compared with the caller's bounds.
            if (read.status == NumberReadStatus::Leftover) {
                FailIncorrectFormat(status, text, name, typeName);
                return 0;
            }
            if (read.status == NumberReadStatus::OutOfRange || read.value < minimum ||
                read.value > maximum) {
                // Shows the original text, since a number that overflowed the parser has no exact
                // value to print.
                FailOutOfRange(status, text, name, typeName);
                return 0;
            }
            return read.value;
        }
        default:
            FailInvalidType(status, value, name, typeName);
            return 0;
    }
}

uint64_t AssignUnsigned(BindingResult& status, const BindingProperty& value, const char* name,
                        uint64_t maximum, const char* typeName) {
    if (!Begin(status, value, name)) {
        return 0;
    }
    switch (value.GetType()) {
        case BindingPropertyType::Signed:
        case BindingPropertyType::Enum: {
            const int64_t number = value.GetType() == BindingPropertyType::Signed
                                       ? value.GetSigned()
                                       : static_cast<int64_t>(value.GetEnum()->value);
            // The sign must be tested before the cast: -1 would become 2^64 - 1 and pass when the
            // maximum is the full 64-bit range.
            if (number < 0 || static_cast<uint64_t>(number) > maximum) {
                FailOutOfRange(status, number, name, typeName);
                return 0;
            }
            return static_cast<uint64_t>(number);
        }
        case BindingPropertyType::Unsigned: {
            const uint64_t number = value.GetUnsigned();
            if (number > maximum) {
                FailOutOfRange(status, number, name, typeName);
                return 0;
            }
            return number;
        }
        case BindingPropertyType::Float: {
            const double number = value.GetDouble();
            uint64_t truncated = 0;
            // The helper does the cast itself and fills truncated only after its first range test,
            // so a fraction such as 3.7 arrives here as 3.
            if (!UnsignedFloatInRange(number, maximum, truncated)) {
                FailOutOfRange(status, number, name, typeName);
                return 0;
            }
            return truncated;
        }
        case BindingPropertyType::String: {
            const std::string& text = value.GetString();
            const Internal::NumberRead<uint64_t> read = Internal::ReadUnsignedNumber(text.c_str());
            if (read.status == NumberReadStatus::Leftover) {
                FailIncorrectFormat(status, text, name, typeName);
                return 0;
            }
            if (read.status == NumberReadStatus::OutOfRange || read.value > maximum) {
                FailOutOfRange(status, text, name, typeName);
                return 0;
            }
            return read.value;
        }
        default:
            FailInvalidType(status, value, name, typeName);
            return 0;
    }
}

// Integers are checked against the bounds as integers and converted afterwards, while floats and
// parsed text are compared directly as doubles.
double AssignFloat(BindingResult& status, const BindingProperty& value, const char* name,
                   double minimum, double maximum, const char* typeName) {
    if (!Begin(status, value, name)) {
        return 0.0;
    }
    switch (value.GetType()) {
        case BindingPropertyType::Signed:
        case BindingPropertyType::Enum: {
            const int64_t number = value.GetType() == BindingPropertyType::Signed
                                       ? value.GetSigned()
                                       : static_cast<int64_t>(value.GetEnum()->value);
            if (!SignedWithinFloatBounds(number, minimum, maximum)) {
                FailOutOfRange(status, number, name, typeName);
                return 0.0;
            }
            // The conversion may round: beyond 2^53 not every integer has a double, so 2^53 + 1
            // comes back as 2^53.
            return static_cast<double>(number);
        }
        case BindingPropertyType::Unsigned: {
            const uint64_t number = value.GetUnsigned();
            if (!UnsignedWithinFloatBound(number, maximum)) {
                FailOutOfRange(status, number, name, typeName);
                return 0.0;
            }
            return static_cast<double>(number);
        }
        case BindingPropertyType::Float: {
            const double number = value.GetDouble();
            if (number < minimum || number > maximum) {
                FailOutOfRange(status, number, name, typeName);
                return 0.0;
            }
            return number;
        }
        case BindingPropertyType::String: {
            const std::string& text = value.GetString();
            const Internal::NumberRead<double> read = Internal::ReadFloatNumber(text.c_str());
            if (read.status == NumberReadStatus::Leftover) {
                FailIncorrectFormat(status, text, name, typeName);
                return 0.0;
            }
            if (read.status == NumberReadStatus::OutOfRange || read.value < minimum ||
                read.value > maximum) {
                FailOutOfRange(status, text, name, typeName);
                return 0.0;
            }
            return read.value;
        }
        default:
            FailInvalidType(status, value, name, typeName);
            return 0.0;
    }
}

// Returns the enumerator's number as 32 unsigned bits, after checking that the enum type knows it.
// Without a type no number is valid, so numeric, text and enum inputs all fail, with
// "unregistered" in place of the type's name.
uint32_t AssignEnum(BindingResult& status, const BindingProperty& value, const char* name,
                    const BindingTypeDescriptor* enumType) {
    if (!Begin(status, value, name)) {
        return 0;
    }
    const char* enumName = enumType != nullptr ? enumType->name.c_str() : "unregistered";
    // The lookup uses the unsigned 32-bit form, the same form that is returned: an enumerator of
    // -1 is looked up as 4294967295.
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
            // Names are tried before numbers, so a text that matches an enumerator's name is never
            // parsed.
            if (enumType != nullptr) {
                auto named = enumType->values.find(text);
                if (named != enumType->values.end()) {
                    return named->second.value;
                }
            }
            // A separate result collects the parser's error, so that bad text is reported through
            // status with the enum message alone. The full 64-bit range is allowed here because
            // isValid makes the real decision.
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
        case BindingPropertyType::Enum: {
            // Only the number is checked against enumType; the type that the enum value itself
            // belongs to is not compared.
            const int32_t number = value.GetEnum()->value;
            if (isValid(static_cast<uint32_t>(number))) {
                return static_cast<uint32_t>(number);
            }
            status.SetError(Format(kNotValidEnum, number, enumName, name));
            return 0;
        }
        // Floats and bools end here: unlike the integer functions, this one does not truncate a
        // float to a number.
        default:
            status.SetError(Format(
                "Couldn't assign value to '%1' of enum type because the input is of an invalid "
                "type %2.",
                name, KindName(value)));
            return 0;
    }
}

// Returns a copy of a text, or the name of an enumerator. Numbers and bools are not turned into
// text but rejected.
std::string AssignString(BindingResult& status, const BindingProperty& value, const char* name,
                         const BindingRegistry* registry) {
    if (!Begin(status, value, name)) {
        return {};
    }
    switch (value.GetType()) {
        case BindingPropertyType::String:
            return value.GetString();
        case BindingPropertyType::Enum: {
            const BindingEnumValue* enumValue = value.GetEnum();
            // The name is looked up with the enum value's own type, and the registry is passed
            // along for that search. The returned pointer is copied into the result string.
            const char* valueName = BindingRegistry::EnumValueName(
                enumValue->type, static_cast<uint32_t>(enumValue->value), registry);
            // A null name means that no enumerator was found for this number; the error then shows
            // the number, as there is no name to show.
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
