#pragma once

namespace Ostrel::Internal {

// strtod with the "C" locale's rules whatever locale the process has set, built on the process's
// plain strtod. For runtimes without a usable strtod_l: the old Windows runtime's _strtod_l reads
// neither "inf", "nan" nor hexadecimal texts, and mingw's strtod, which does and rounds correctly
// (on the x87 too), takes its decimal point from the process's locale.
//
// The number is found by the "C" rules here and handed over as a copy without a decimal point
// (the fraction's digits move into the exponent), so no locale can change how it reads. Past 768
// significant digits the rest only tells whether any of them is not zero, which is all that
// correct rounding of a double needs. Sets *end and errno as strtod does.
double CLocaleStrtod(const char* text, char** end);

}  // namespace Ostrel::Internal
