#include "common/log_line.h"

#include <cstdarg>
#include <cstdio>

#include "common/log_clocks.h"
#include "common/log_groups.h"
#include "platform/print.h"
#include "platform/process.h"

namespace Ostrel {
namespace {

KIV_PRINTF_FORMAT(3, 4)
int32_t TruncatingPrintf(char* buffer, uint32_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = Platform::TruncatingVsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

// Appends to a line, keeping two bytes of the buffer back for the newline and the zero.
class LineWriter {
public:
    // size must be at least 2, or the unsigned subtraction wraps to a huge limit; FormatLogLine
    // returns early for smaller buffers. A 4096-byte buffer holds 4094 characters of text.
    LineWriter(char* buffer, uint32_t size) : buffer_(buffer), limit_(size - 2) {}

    void Put(char c) {
        if (length_ < limit_) {
            buffer_[length_++] = c;
        }
    }
    void Put(const char* text) {
        for (; text != nullptr && *text != '\0' && length_ < limit_; ++text) {
            buffer_[length_++] = *text;
        }
    }
    void EndLine() {
        // The length test keeps an empty line from reading before the buffer. With size 4 the
        // limit is 2, so "ab" plus newline and zero fills the buffer exactly.
        if (length_ == 0 || buffer_[length_ - 1] != '\n') {
            buffer_[length_++] = '\n';
        }
        buffer_[length_] = '\0';
    }

private:
    char* buffer_;
    uint32_t limit_;
    uint32_t length_ = 0;
};

}  // namespace

const char* LogLevelName(int32_t level) {
    switch (level) {
        case kLogOkay:
            return "  OKAY";
        case kLogWarn:
            return "  WARN";
        case kLogError:
            return " ERROR";
        case kLogAlways:
            return "ALWAYS";
        default:
            return "??????";
    }
}

// A four-digit year gives 23 characters, so the buffer needs 24 bytes.
int32_t FormatLogTimestamp(char* buffer, uint32_t size, const int32_t fields[7]) {
    return TruncatingPrintf(buffer, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", fields[0],
                            fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
}

// A four-digit year gives 19 characters, so the buffer needs 20 bytes.
int32_t FormatLogFileTimestamp(char* buffer, uint32_t size, const int32_t fields[7]) {
    return TruncatingPrintf(buffer, size, "%04d-%02d-%02dT%02d-%02d-%02d", fields[0], fields[1],
                            fields[2], fields[3], fields[4], fields[5]);
}

void FormatLogLine(char* buffer, uint32_t size, const char* format, const LogRecord* record) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    if (size < 2) {
        buffer[0] = '\0';
        return;
    }
    LineWriter line(buffer, size);
    // Large enough for every token but the message and the groups.
    char scratch[64];
    for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
        if (*p != '#') {
            line.Put(*p);
            continue;
        }
        // Steps onto the token character; the loop's own increment then passes it. A closing "#"
        // must leave the loop here, or that increment would run past the terminator.
        char token = *++p;
        if (token == '\0') {
            break;
        }
        switch (token) {
            case 'D': {
                const int32_t fields[7] = {record->year,       record->month,  record->day,
                                           record->hour,       record->minute, record->second,
                                           record->millisecond};
                FormatLogTimestamp(scratch, sizeof scratch, fields);
                line.Put(scratch);
                break;
            }
            case 'E':
                line.Put(GetLogApi()->ProgramName());
                break;
            case 'G': {
                // Three characters and a separator for each of the 64 groups plus the zero make
                // 257 bytes, so even a full mask is not cut.
                char groups[kLogGroupCount * 4 + 1];
                GroupsToText(groups, sizeof groups, record->groups);
                line.Put(groups);
                break;
            }
            case 'H': {
                // The milliseconds go through 64 bits: after 25 days the product leaves int range.
                float seconds = static_cast<float>(ElapsedSeconds());
                // 12.5 seconds gives 12500, whose remainder by 1000 is 500, so the token reads
                // 000012.500.
                int64_t milliseconds = static_cast<int64_t>(seconds * 1000.0f);
                TruncatingPrintf(scratch, sizeof scratch, "%06d.%03d", static_cast<int>(seconds),
                                 static_cast<int>(milliseconds % 1000));
                line.Put(scratch);
                break;
            }
            case 'L':
                line.Put(LogLevelName(record->level));
                break;
            case 'M':
                line.Put(record->message);
                break;
            case 'T':
                TruncatingPrintf(scratch, sizeof scratch, "%p", Platform::CurrentThreadId());
                line.Put(scratch);
                break;
            default:
                line.Put(token);
                break;
        }
    }
    line.EndLine();
}

}  // namespace Ostrel
