#pragma once

#include <cstdint>

#include "common/log.h"

namespace Ostrel {

// The six-character, left-padded name of a level: "  OKAY", "  WARN", " ERROR", "ALWAYS";
// "??????" for any other value.
[[nodiscard]] const char* LogLevelName(int32_t level);

// "%04d-%02d-%02dT%02d:%02d:%02d.%03d" of the seven local time fields. Both timestamp forms write
// at most size - 1 characters and a zero, and return the length, or -1 when the text was cut.
int32_t FormatLogTimestamp(char* buffer, uint32_t size, const int32_t fields[7]);
// "%04d-%02d-%02dT%02d-%02d-%02d" of the first six fields: no colons, usable in file names.
int32_t FormatLogFileTimestamp(char* buffer, uint32_t size, const int32_t fields[7]);

// Builds the line a console target prints. Format grammar: any character but "#" is copied;
// "#" and the next character form a token:
//   #D  the record's time as FormatLogTimestamp writes it
//   #E  the program name (the executable's file name)
//   #G  the record's groups as GroupsToText writes them
//   #H  seconds on the elapsed clock, single precision, "%06d.%03d"
//   #L  the level's six-character name
//   #M  the message
//   #T  the calling thread's identifier, "%p"
//   #x  any other character x stands for itself ("##" gives "#")
// A "#" that ends the format is dropped. The text keeps two bytes of the buffer back and is cut
// where it runs out of room; the line then ends in exactly one newline unless its last character
// already is one, so an empty format gives "\n". Needs size >= 2 for the newline.
void FormatLogLine(char* buffer, uint32_t size, const char* format, const LogRecord* record);

}  // namespace Ostrel
