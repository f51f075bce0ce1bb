/*
 * Reads a whole C string as a signed, unsigned or floating-point number, independent of the
 * process's locale. The platform branches give the three parsers one shape, so ReadWhole can run
 * any of them and sort the outcome into a status. The unsigned reader adds a sign check of its own
 * after that.
 */
#include "binding/converters/number_parsing.h"

#include <locale.h>

#include <cerrno>
#include <cstdlib>

#include "binding/converters/internal/c_locale_float.h"

namespace Ostrel::Internal {
namespace {

#if defined(_WIN32)
using CLocale = _locale_t;
CLocale MakeCLocale() { return _create_locale(LC_ALL, "C"); }
long long StrToLL(const char* text, char** end, CLocale locale) {
    return _strtoi64_l(text, end, 0, locale);
}
unsigned long long StrToULL(const char* text, char** end, CLocale locale) {
    return _strtoui64_l(text, end, 0, locale);
}
// The locale goes unused here because CLocaleStrtod applies the "C" rules itself.
double StrToD(const char* text, char** end, CLocale) { return CLocaleStrtod(text, end); }
#else
using CLocale = locale_t;
CLocale MakeCLocale() { return newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0)); }
long long StrToLL(const char* text, char** end, CLocale locale) {
    return strtoll_l(text, end, 0, locale);
}
unsigned long long StrToULL(const char* text, char** end, CLocale locale) {
    return strtoull_l(text, end, 0, locale);
}
double StrToD(const char* text, char** end, CLocale locale) { return strtod_l(text, end, locale); }
#endif

// Created once and kept for the life of the process.
CLocale TheCLocale() {
    // A function-local static is initialized once, even when several threads make the first call
    // together.
    static const CLocale locale = MakeCLocale();
    return locale;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <typename T, typename Reader>
NumberRead<T> ReadWhole(const char* text, Reader reader) {
    NumberRead<T> result;
    char* end = nullptr;
    // The parsers set errno on a range error but do not clear it on success, so an old ERANGE
    // would otherwise count against this text.
    errno = 0;
    result.value = static_cast<T>(reader(text, &end, TheCLocale()));
    const bool rangeError = errno == ERANGE;
    // "12x" stops at the "x" and " " converts nothing, so both are Leftover; the empty text stops
    // at its terminator and passes as 0.
    if (end == nullptr || *end != '\0') {
        result.status = NumberReadStatus::Leftover;
    } else if (rangeError) {
        result.status = NumberReadStatus::OutOfRange;
    }
    return result;
}

}  // namespace

NumberRead<int64_t> ReadSignedNumber(const char* text) { return ReadWhole<int64_t>(text, StrToLL); }

NumberRead<uint64_t> ReadUnsignedNumber(const char* text) {
    NumberRead<uint64_t> result = ReadWhole<uint64_t>(text, StrToULL);
    // Only a text that read cleanly is tested for a sign, so "-1x" stays Leftover.
    if (result.status == NumberReadStatus::Ok) {
        const char* first = text;
        while (IsCSpace(*first)) {
            ++first;
        }
        if (*first == '-') {
            result.status = NumberReadStatus::OutOfRange;
        }
    }
    return result;
}

NumberRead<double> ReadFloatNumber(const char* text) { return ReadWhole<double>(text, StrToD); }

}  // namespace Ostrel::Internal
