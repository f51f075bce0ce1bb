// The format functions of the built-in argument types and the printf step they share.
//
// The printf step is only handed a value of the type its length modifier names: a value is
// converted to that width first (a 64-bit value printed with "%d" passes its low 32 bits as an
// int), and a modifier that names no type for the conversion is dropped. So no placeholder makes
// printf read an argument of another size than the one passed.

#include "common/internal/format_arguments.h"

#include <cstdarg>
#include <cstring>
#include <type_traits>

#include "common/format.h"
#include "platform/print.h"

namespace Ostrel {
namespace {

enum class Length { kNone, kH, kHH, kL, kLL, kBigL, kJ, kZ, kT };

// The printf format of one argument: the placeholder without its length modifier and letter,
// then the modifier and letter chosen for the value actually passed.
struct Conversion {
    char format[FormatSpec::kCapacity + 4];
    uint32_t bodyLength;
    Length length;
    char letter;

    void Finish(const char* modifier) {
        uint32_t at = bodyLength;
        for (; *modifier != '\0'; ++modifier) {
            format[at++] = *modifier;
        }
        format[at++] = letter;
        format[at] = '\0';
    }
};

bool IsLengthLetter(char c) { return c != '\0' && std::strchr("hlLjzt", c) != nullptr; }

Length ParseLength(const char* text, uint32_t size) {
    if (size == 0) {
        return Length::kNone;
    }
    if (size == 2) {
        if (text[0] == 'h' && text[1] == 'h') {
            return Length::kHH;
        }
        if (text[0] == 'l' && text[1] == 'l') {
            return Length::kLL;
        }
        return Length::kNone;
    }
    if (size != 1) {
        return Length::kNone;
    }
    switch (text[0]) {
        case 'h':
            return Length::kH;
        case 'l':
            return Length::kL;
        case 'L':
            return Length::kBigL;
        case 'j':
            return Length::kJ;
        case 'z':
            return Length::kZ;
        case 't':
            return Length::kT;
        default:
            return Length::kNone;
    }
}

// Sets the type's letters and splits the placeholder into body, length and letter. A bare "%"
// takes the type's prefix and default letter; otherwise the last character is the letter when
// it suits the type, else the default replaces it.
Conversion Prepare(FormatArgumentContext& context, const char* allowed, const char* prefix) {
    context.allowed = allowed;
    context.lengthPrefix = prefix;
    Conversion conversion{};
    conversion.format[0] = '%';
    if (context.specLength <= 1) {
        conversion.bodyLength = 1;
        conversion.length = ParseLength(prefix, static_cast<uint32_t>(std::strlen(prefix)));
        conversion.letter = allowed[0];
    } else {
        char last = context.spec[context.specLength - 1];
        conversion.letter = std::strchr(allowed, last) != nullptr ? last : allowed[0];
        uint32_t body = context.specLength - 1;
        uint32_t lengthStart = body;
        while (lengthStart > 1 && IsLengthLetter(context.spec[lengthStart - 1])) {
            --lengthStart;
        }
        conversion.length = ParseLength(context.spec + lengthStart, body - lengthStart);
        std::memcpy(conversion.format, context.spec, lengthStart);
        conversion.bodyLength = lengthStart;
    }
    context.conversion = conversion.letter;
    return conversion;
}

int Printf(char* buffer, uint32_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = Platform::TruncatingVsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

// Runs the printf step with the "*" values before the value. A cut text takes the whole room,
// which ends the formatting; a text printf refuses (a width beyond its range) prints nothing.
template <class V>
uint32_t Print(FormatArgumentContext& context, const Conversion& conversion, V value) {
    int result;
    switch (context.starCount) {
        case 0:
            result = Printf(context.output, context.room, conversion.format, value);
            break;
        case 1:
            result = Printf(context.output, context.room, conversion.format,
                            static_cast<int>(context.starValues[0]), value);
            break;
        default:
            result = Printf(context.output, context.room, conversion.format,
                            static_cast<int>(context.starValues[0]),
                            static_cast<int>(context.starValues[1]), value);
            break;
    }
    if (result >= 0) {
        return static_cast<uint32_t>(result);
    }
    if (std::strlen(context.output) + 1 == context.room) {
        return context.room;
    }
    context.output[0] = '\0';
    return 0;
}

// Prints an integer held as its value sign- or zero-extended to 64 bits.
uint32_t PrintInteger(FormatArgumentContext& context, const char* allowed, const char* prefix,
                      uint64_t bits) {
    Conversion conversion = Prepare(context, allowed, prefix);
    int32_t low = static_cast<int32_t>(static_cast<uint32_t>(bits));
    if (conversion.letter == 'c') {
        conversion.Finish("");
        return Print(context, conversion, static_cast<int>(low));
    }
    bool isSigned = conversion.letter == 'd' || conversion.letter == 'i';
    switch (conversion.length) {
        case Length::kL:
            conversion.Finish("l");
            return isSigned ? Print(context, conversion, static_cast<long>(bits))
                            : Print(context, conversion, static_cast<unsigned long>(bits));
        case Length::kLL:
        case Length::kBigL:
            conversion.Finish("ll");
            return isSigned ? Print(context, conversion, static_cast<long long>(bits))
                            : Print(context, conversion, static_cast<unsigned long long>(bits));
        case Length::kJ:
            conversion.Finish("j");
            return isSigned ? Print(context, conversion, static_cast<intmax_t>(bits))
                            : Print(context, conversion, static_cast<uintmax_t>(bits));
        case Length::kZ:
            conversion.Finish("z");
            return isSigned
                       ? Print(context, conversion, static_cast<std::make_signed_t<size_t>>(bits))
                       : Print(context, conversion, static_cast<size_t>(bits));
        case Length::kT:
            conversion.Finish("t");
            return isSigned ? Print(context, conversion, static_cast<ptrdiff_t>(bits))
                            : Print(context, conversion,
                                    static_cast<std::make_unsigned_t<ptrdiff_t>>(bits));
        case Length::kH:
            conversion.Finish("h");
            break;
        case Length::kHH:
            conversion.Finish("hh");
            break;
        case Length::kNone:
            conversion.Finish("");
            break;
    }
    return isSigned ? Print(context, conversion, static_cast<int>(low))
                    : Print(context, conversion, static_cast<unsigned int>(low));
}

template <class T>
const T& Argument(const FormatArgumentContext& context) {
    return *static_cast<const T*>(context.argument);
}

// Every integer prints from its value sign- or zero-extended to 64 bits; a char is sign-extended
// whatever its signedness on the build. A 64-bit type takes "ll" for a bare placeholder.
template <class T>
uint64_t ExtendedBits(T value) {
    if constexpr (std::is_same_v<T, char>) {
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(value)));
    } else if constexpr (std::is_signed_v<T>) {
        return static_cast<uint64_t>(static_cast<int64_t>(value));
    } else {
        return static_cast<uint64_t>(value);
    }
}

template <class T>
constexpr const char* IntegerLetters() {
    if constexpr (std::is_same_v<T, char>) {
        return "cdiouxX";
    } else if constexpr (std::is_signed_v<T>) {
        return "dciouxX";
    } else {
        return "ucdioxX";
    }
}

}  // namespace

uint32_t FormatTextArgument(FormatArgumentContext& context, const char* text) {
    Conversion conversion = Prepare(context, "s", "");
    conversion.Finish("");
    return Print(context, conversion, text != nullptr ? text : "(null)");
}

int32_t FormatNoInt(const void*) { return 0; }

namespace Internal {

template <class T>
uint32_t FormatInteger(FormatArgumentContext& context) {
    return PrintInteger(context, IntegerLetters<T>(), sizeof(T) == 8 ? "ll" : "",
                        ExtendedBits(Argument<T>(context)));
}

// The low 32 bits of the extended value: a 64-bit width gives its low word, a char its sign.
template <class T>
int32_t IntegerToInt(const void* argument) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(ExtendedBits(*static_cast<const T*>(argument))));
}

template uint32_t FormatInteger<int>(FormatArgumentContext&);
template uint32_t FormatInteger<unsigned int>(FormatArgumentContext&);
template uint32_t FormatInteger<long>(FormatArgumentContext&);
template uint32_t FormatInteger<unsigned long>(FormatArgumentContext&);
template uint32_t FormatInteger<long long>(FormatArgumentContext&);
template uint32_t FormatInteger<unsigned long long>(FormatArgumentContext&);
template uint32_t FormatInteger<char>(FormatArgumentContext&);
template uint32_t FormatInteger<unsigned char>(FormatArgumentContext&);

template int32_t IntegerToInt<int>(const void*);
template int32_t IntegerToInt<unsigned int>(const void*);
template int32_t IntegerToInt<long>(const void*);
template int32_t IntegerToInt<unsigned long>(const void*);
template int32_t IntegerToInt<long long>(const void*);
template int32_t IntegerToInt<unsigned long long>(const void*);
template int32_t IntegerToInt<char>(const void*);
template int32_t IntegerToInt<unsigned char>(const void*);

uint32_t FormatDouble(FormatArgumentContext& context) {
    Conversion conversion = Prepare(context, "gaefGAEF", "");
    if (conversion.length == Length::kBigL) {
        conversion.Finish("L");
        return Print(context, conversion, static_cast<long double>(Argument<double>(context)));
    }
    conversion.Finish("");
    return Print(context, conversion, Argument<double>(context));
}

uint32_t FormatCString(FormatArgumentContext& context) {
    return FormatTextArgument(context, Argument<const char*>(context));
}

uint32_t FormatCharBuffer(FormatArgumentContext& context, size_t size) {
    const char* text = static_cast<const char*>(context.argument);
    if (std::memchr(text, '\0', size) != nullptr) {
        return FormatTextArgument(context, text);
    }
    const std::string terminated(text, size);
    return FormatTextArgument(context, terminated.c_str());
}

uint32_t FormatStdString(FormatArgumentContext& context) {
    return FormatTextArgument(context, Argument<std::string>(context).c_str());
}

}  // namespace Internal
}  // namespace Ostrel
