#pragma once

// Type-safe positional formatting.
//
// Grammar of a format text: ordinary characters are copied; "%%" writes one "%"; any other "%"
// starts a placeholder
//
//   "%" [number ["$"]] flags [width] ["." precision] [length] [conversion]
//
// number     1-9 then digits: the argument, counted from 1. Without a "$" after it the
//            placeholder ends at the digits ("%1x" prints argument 1, then the letter x). A
//            number greater than the argument count is read as a width instead.
// flags      any of "-", "+", " ", "#", "0".
// width      digits, or "*" taking the width from the next argument in order, or "*N$" taking it
//            from argument N; the argument must be an integer type. Precision likewise.
// length     "hh", "h", "l", "ll", "L", "j", "z", "t"; a 64-bit argument needs "ll" to print
//            whole ("%016llX"), without it its low 32 bits print.
// conversion one character; one that does not suit the argument's type becomes the type's
//            default letter, so "%1$s" with an int prints the number.
//
// Placeholders without a number take the arguments in order, as in printf. Formatting never
// fails: it stops, keeping what it wrote, at a placeholder that names a missing argument, a "*"
// that names no integer argument, or a placeholder of 60 characters or more.
//
// Ownership: the engine writes only into the caller's buffer and allocates nothing; Format
// formats on its own stack buffer and allocates only the string it hands back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "common/internal/format_arguments.h"

namespace Ostrel {

// What the engine hands an argument's format function for one placeholder.
struct FormatArgumentContext {
    char* output;         // where the argument's text goes
    uint32_t written;     // characters written before it
    uint32_t room;        // from output to the end of the buffer, the place of the NUL included
    char* spec;           // the placeholder as parsed, "%" first, NUL-terminated
    uint32_t specLength;  // 1 when the placeholder named no specification
    const char* allowed;  // conversion letters that suit the type, the default first
    char conversion;      // the letter printed with
    const char* lengthPrefix;  // "" or "ll", added to a bare "%"
    const void* argument;
    int32_t starValues[2];  // "*" width, then "*" precision, as printf reads them
    uint32_t starCount;
};

// Prints the argument at context.output into at most context.room bytes; returns how far the
// output advances, the whole room when the text was cut (which ends the formatting).
using FormatFunction = uint32_t (*)(FormatArgumentContext& context);
// The argument as a "*" width or precision.
using FormatToIntFunction = int32_t (*)(const void* argument);

// The descriptor of one argument type.
struct FormatArgument {
    FormatFunction format;
    FormatToIntFunction toInt;
    uint32_t isInteger;  // non-zero when the argument may supply a "*" value
};

// Prints a text as a "%s" argument. Format functions of types that print as a text form build
// that form and hand it here; a null text prints "(null)".
uint32_t FormatTextArgument(FormatArgumentContext& context, const char* text);

// The "*" value of an argument type that cannot supply one.
int32_t FormatNoInt(const void* argument);

// The table of argument types: one specialisation per type, each with one constant descriptor
// kDescriptor. The table is open; a header that owns a type adds its row next to the type:
//
//   // failure.h
//   uint32_t FormatFailureArgument(FormatArgumentContext& context);  // builds the text form
//   template <>                                                      // and passes it to
//   struct FormatArgumentTraits<Failure> {                           // FormatTextArgument
//       static constexpr FormatArgument kDescriptor{&FormatFailureArgument, &FormatNoInt, 0};
//   };
//
// The rows are keyed by the fundamental types, so int64_t, uint64_t and size_t find theirs
// whichever type they alias on the build.
template <class T>
struct FormatArgumentTraits {
    static_assert(Internal::kNoTraits<T>,
                  "Format cannot print this argument type: no FormatArgumentTraits specialisation "
                  "is visible for it (include the header of the type, or add one)");
};

namespace Internal {

// The row of an integer type: it may supply a "*" width or precision.
template <class T>
struct IntegerRow {
    static constexpr FormatArgument kDescriptor{&FormatInteger<T>, &IntegerToInt<T>, 1};
};

}  // namespace Internal

template <>
struct FormatArgumentTraits<int> : Internal::IntegerRow<int> {};
template <>
struct FormatArgumentTraits<unsigned int> : Internal::IntegerRow<unsigned int> {};
template <>
struct FormatArgumentTraits<long> : Internal::IntegerRow<long> {};
template <>
struct FormatArgumentTraits<unsigned long> : Internal::IntegerRow<unsigned long> {};
template <>
struct FormatArgumentTraits<long long> : Internal::IntegerRow<long long> {};
template <>
struct FormatArgumentTraits<unsigned long long> : Internal::IntegerRow<unsigned long long> {};
template <>
struct FormatArgumentTraits<char> : Internal::IntegerRow<char> {};
template <>
struct FormatArgumentTraits<unsigned char> : Internal::IntegerRow<unsigned char> {};
template <>
struct FormatArgumentTraits<double> {
    static constexpr FormatArgument kDescriptor{&Internal::FormatDouble, &FormatNoInt, 0};
};
template <>
struct FormatArgumentTraits<const char*> {
    static constexpr FormatArgument kDescriptor{&Internal::FormatCString, &FormatNoInt, 0};
};
template <>
struct FormatArgumentTraits<char*> : FormatArgumentTraits<const char*> {};
// A string literal or char buffer travels as the array itself, not as a pointer to it. A buffer
// filled to its last byte has no terminator, so its size bounds the text.
template <size_t N>
struct FormatArgumentTraits<char[N]> {
    static constexpr FormatArgument kDescriptor{&Internal::FormatCharArray<N>, &FormatNoInt, 0};
};
template <>
struct FormatArgumentTraits<std::string> {
    static constexpr FormatArgument kDescriptor{&Internal::FormatStdString, &FormatNoInt, 0};
};

static_assert(sizeof(long long) == 8 && sizeof(int) == 4, "the integer rows assume ILP32 or LP64");

// One placeholder as ParseFormatSpec reads it.
struct FormatSpec {
    static constexpr uint32_t kCapacity = 64;
    // A placeholder that reaches this many characters, "%" included, fails the parse.
    static constexpr uint32_t kLimit = 60;

    // The placeholder as printf reads it: "%", flags, width ("*" for a taken one), precision,
    // length and conversion, without the argument numbers. NUL-terminated.
    char text[kCapacity];
    uint32_t length;
    uint32_t widthArgument;      // argument of a "*" width, 0 when there is none
    uint32_t precisionArgument;  // argument of a "*" precision, 0 when there is none
    // In: an argument number preset by the caller, or 0. Out: the number written in the
    // placeholder if any, else the preset one, else the next in order.
    uint32_t argument;
    // False when a written width or precision lies beyond the int range printf counts in: such a
    // placeholder prints nothing. It is refused here, as printf implementations differ there,
    // from an error to a stack overflow.
    bool printable;
};

// Reads the placeholder at position, which stands on its "%", and moves position past what it
// read, also when it fails. sequential is the counter of arguments taken in order (1 first); a
// "*" without a number and a placeholder without one take the next and advance it. count is
// the number of arguments: a leading number greater than it is read as a width. Fails when the
// placeholder reaches FormatSpec::kLimit characters or a "*" names argument 0.
[[nodiscard]] bool ParseFormatSpec(const char*& position, FormatSpec& spec, uint32_t& sequential,
                                   uint32_t count);

// Formats into out (capacity bytes, at least 1) with count arguments, argument 1 first;
// descriptors and arguments may be null when count is 0. Returns the length written, at most
// capacity - 1, with a NUL after it. The text is always a prefix of the full expansion.
uint32_t FormatPositional(char* out, uint32_t capacity, const char* format,
                          const FormatArgument* descriptors, const void* const* arguments,
                          uint32_t count);

inline constexpr uint32_t kFormatMaxArguments = 16;
// Format's stack buffer; its text holds at most one character less.
inline constexpr uint32_t kFormatBufferSize = 4096;

namespace Internal {

void FormatToString(std::string& out, const char* format, const FormatArgument* descriptors,
                    const void* const* arguments, uint32_t count);

}  // namespace Internal

// Formats into out, replacing what it held.
template <class... Args>
void Format(std::string& out, const char* format, const Args&... args) {
    static_assert(sizeof...(Args) <= kFormatMaxArguments, "Format takes at most 16 arguments");
    if constexpr (sizeof...(Args) == 0) {
        Internal::FormatToString(out, format, nullptr, nullptr, 0);
    } else {
        static constexpr FormatArgument kDescriptors[] = {
            FormatArgumentTraits<std::remove_cv_t<Args>>::kDescriptor...};
        const void* const arguments[] = {static_cast<const void*>(std::addressof(args))...};
        Internal::FormatToString(out, format, kDescriptors, arguments, sizeof...(Args));
    }
}

// Formats into a new string of at most kFormatBufferSize - 1 characters.
template <class... Args>
[[nodiscard]] std::string Format(const char* format, const Args&... args) {
    std::string out;
    Format(out, format, args...);
    return out;
}

}  // namespace Ostrel
