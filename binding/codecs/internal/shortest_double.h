#pragma once

namespace Ostrel::Internal {

// Writes a finite double as JSON text in the layout of RapidJSON's writer ("0.0", "-12.5",
// "1e30", "1.5e-7"), from the shortest digits that read back as the same double, the nearest
// such ones when several are as short. At most 25 characters; returns the end of the text. The
// buffer must have room for 25 whatever the text's length: digits are stored a word at a time.
// maxDecimalPlaces cuts the fraction as the writer's own setting does.
char* WriteShortestDouble(double value, char* buffer, int maxDecimalPlaces);

}  // namespace Ostrel::Internal
