/*
 * Expands a printf-like format with numbered or sequential arguments into a fixed buffer.
 * FormatPositional copies ordinary text and, at each placeholder, has ParseFormatSpec rewrite it
 * into a plain printf specification without argument numbers; the descriptor of the chosen
 * argument then prints the value. The two functions share the read position and the counter of
 * sequential arguments, so the order in which a placeholder's parts are read decides which
 * arguments they take. An unusable placeholder or a full buffer ends the loop, and the text so far
 * is kept and terminated.
 */
#include "common/format.h"

namespace Ostrel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits; the value saturates instead of overflowing, which is still greater
// than any argument count.
uint32_t ReadNumber(const char*& position) {
    uint32_t value = 0;
    for (; IsDigit(*position); ++position) {
        uint32_t digit = static_cast<uint32_t>(*position - '0');
        value = value > (UINT32_MAX - digit) / 10 ? UINT32_MAX : value * 10 + digit;
    }
    return value;
}

// Appends to the placeholder; false once it has reached the limit.
bool Put(FormatSpec& spec, char c) {
    // The character is stored even when the result is false. Callers stop at that point, which
    // keeps the text and its NUL inside the array, as kLimit lies below kCapacity.
    spec.text[spec.length++] = c;
    spec.text[spec.length] = '\0';
    return spec.length < FormatSpec::kLimit;
}

// A width or a precision: "*", "*N$" or digits. A "-" among the digits is skipped.
bool ReadWidth(const char*& position, FormatSpec& spec, uint32_t& argument, uint32_t& sequential) {
    constexpr uint32_t kIntMax = 0x7FFFFFFF;
    if (*position == '*') {
        ++position;
        if (!Put(spec, '*')) {
            return false;
        }
        uint32_t named = ReadNumber(position);
        // The digit test tells "*2$" from "*$", where the "$" is left to be read as the
        // conversion. Digits with no "$" after them are dropped: "%*5d" takes its width from the
        // next argument in order.
        if (*position == '$' && IsDigit(position[-1])) {
            ++position;
            // Argument 0 would read as "no '*'" and leave printf reading a value never passed.
            if (named == 0) {
                return false;
            }
            argument = named;
        } else {
            argument = sequential++;
        }
        return true;
    }
    uint32_t value = 0;
    for (; IsDigit(*position) || *position == '-'; ++position) {
        if (*position == '-') {
            continue;
        }
        const uint32_t digit = static_cast<uint32_t>(*position - '0');
        // kIntMax + 1 marks an overflow and stays put through further digits: 2147483647 is
        // accepted, 2147483648 is not. Reading goes on regardless, so that position still ends up
        // behind the whole number.
        value = value > (kIntMax - digit) / 10 ? kIntMax + 1 : value * 10 + digit;
        if (!Put(spec, *position)) {
            ++position;
            return false;
        }
    }
    if (value > kIntMax) {
        spec.printable = false;
    }
    return true;
}

}  // namespace

bool ParseFormatSpec(const char*& position, FormatSpec& spec, uint32_t& sequential,
                     uint32_t count) {
    spec.length = 0;
    spec.text[0] = '\0';
    spec.widthArgument = 0;
    spec.precisionArgument = 0;
    spec.printable = true;

    Put(spec, '%');
    ++position;

    // A leading 0 is a flag, so a number starts at 1. With three arguments "%12d" leaves position
    // untouched and 12 is read again as a width; with twelve or more it selects argument 12 and
    // the "d" is copied as ordinary text.
    if (*position >= '1' && *position <= '9') {
        const char* afterDigits = position;
        uint32_t number = ReadNumber(afterDigits);
        if (number <= count) {
            spec.argument = number;
            position = afterDigits;
            if (*position != '$') {
                return true;
            }
            ++position;
        }
    }

    for (; *position == '-' || *position == '+' || *position == ' ' || *position == '#' ||
           *position == '0';
         ++position) {
        if (!Put(spec, *position)) {
            ++position;
            return false;
        }
    }
    if (!ReadWidth(position, spec, spec.widthArgument, sequential)) {
        return false;
    }
    if (*position == '.') {
        ++position;
        if (!Put(spec, '.') || !ReadWidth(position, spec, spec.precisionArgument, sequential)) {
            return false;
        }
    }

    char length = *position;
    if (length == 'L' || length == 'j' || length == 't' || length == 'z') {
        ++position;
        if (!Put(spec, length)) {
            return false;
        }
    } else if (length == 'h' || length == 'l') {
        ++position;
        if (!Put(spec, length)) {
            return false;
        }
        if (*position == length) {
            ++position;
            if (!Put(spec, length)) {
                return false;
            }
        }
    }

    // The NUL is not consumed, so a format that ends inside a placeholder still stops the caller's
    // loop.
    if (*position != '\0' && !Put(spec, *position++)) {
        return false;
    }
    // The value takes its number after the stars have taken theirs: "%*.*f" uses argument 1 as
    // width, 2 as precision and 3 as the value.
    if (spec.argument == 0) {
        spec.argument = sequential++;
    }
    return true;
}

uint32_t FormatPositional(char* out, uint32_t capacity, const char* format,
                          const FormatArgument* descriptors, const void* const* arguments,
                          uint32_t count) {
    // There is no room even for the NUL, so out stays untouched.
    if (capacity == 0) {
        return 0;
    }
    char* position = out;
    char* const end = out + capacity;
    uint32_t sequential = 1;

    while (format != nullptr && *format != '\0' && position < end) {
        if (*format != '%') {
            *position++ = *format++;
            continue;
        }
        if (format[1] == '%') {
            *position++ = '%';
            format += 2;
            continue;
        }

        FormatSpec spec;
        spec.argument = 0;
        if (!ParseFormatSpec(format, spec, sequential, count)) {
            break;
        }
        if (spec.argument > count) {
            break;
        }
        // Nothing is printed, but sequential arguments taken by this placeholder stay taken, so
        // later ones keep their places.
        if (!spec.printable) {
            continue;
        }

        FormatArgumentContext context{};
        bool usable = true;
        // Width comes before precision because printf reads its star values in that order. In
        // "%5.*f" the precision is the only star and lands in slot 0.
        for (uint32_t starArgument : {spec.widthArgument, spec.precisionArgument}) {
            if (starArgument == 0) {
                continue;
            }
            // The range test has to come first: descriptors may be null when count is 0.
            if (starArgument > count || descriptors[starArgument - 1].isInteger == 0 ||
                descriptors[starArgument - 1].toInt == nullptr) {
                usable = false;
                break;
            }
            context.starValues[context.starCount++] =
                descriptors[starArgument - 1].toInt(arguments[starArgument - 1]);
        }
        if (!usable) {
            break;
        }

        context.output = position;
        context.written = static_cast<uint32_t>(position - out);
        context.room = static_cast<uint32_t>(end - position);
        context.spec = spec.text;
        context.specLength = spec.length;
        context.allowed = "";
        context.lengthPrefix = "";
        context.argument = arguments[spec.argument - 1];
        uint32_t advance = descriptors[spec.argument - 1].format(context);
        // Advancing by the whole room puts position at end, which stops the loop after a cut text.
        position += advance < context.room ? advance : context.room;
    }

    uint32_t length = static_cast<uint32_t>(position - out);
    // The loop may fill the last byte, which the NUL then takes back: "abcdef" with a capacity of
    // 4 becomes "abc".
    if (length > capacity - 1) {
        length = capacity - 1;
    }
    out[length] = '\0';
    return length;
}

namespace Internal {

void FormatToString(std::string& out, const char* format, const FormatArgument* descriptors,
                    const void* const* arguments, uint32_t count) {
    char buffer[kFormatBufferSize];
    uint32_t length =
        FormatPositional(buffer, kFormatBufferSize, format, descriptors, arguments, count);
    // out changes only once formatting is done, so the format or an argument may point into its
    // old text.
    out.assign(buffer, length);
}

}  // namespace Internal
}  // namespace Ostrel
