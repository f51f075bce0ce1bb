#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/print.h"

namespace Ostrel {

// The one process-wide logger. Every message goes through Log; the logger drops what its global
// filters reject, formats the message once and hands the record to each attached log target
// whose own filters accept it. Its whole interface is the LogApi table, so the runtime can hand
// it around as plain functions.

// Compared as a signed integer: a record passes a threshold when its level is not below it.
enum LogLevel : int32_t {
    kLogOkay = 0,    // information
    kLogWarn = 1,    // warning, counted
    kLogError = 2,   // error, counted
    kLogAlways = 3,  // shown unless the threshold is above it
};

// Bit n stands for entry n of the group code table (see log_groups.h).
using LogGroupMask = uint64_t;

inline constexpr LogGroupMask kLogGroupDbg = uint64_t{1} << 0;  // every message of this system
inline constexpr LogGroupMask kLogGroupGen = uint64_t{1} << 1;
inline constexpr LogGroupMask kLogGroupXtr = uint64_t{1} << 2;
inline constexpr LogGroupMask kLogGroupPrf = uint64_t{1} << 3;
inline constexpr LogGroupMask kLogGroupMem = uint64_t{1} << 4;
inline constexpr LogGroupMask kLogGroupDsk = uint64_t{1} << 5;
inline constexpr LogGroupMask kLogGroupNet = uint64_t{1} << 6;
inline constexpr LogGroupMask kLogGroupTst = uint64_t{1} << 7;

// The longest message a record carries; longer ones are cut.
inline constexpr uint32_t kMaxLogMessageLength = 4095;
// The buffer size of every formatted message and console line.
inline constexpr uint32_t kLogLineBufferSize = 4096;

// What targets receive. It lives on the writer's stack for the fan-out only.
struct LogRecord {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
    int32_t level;  // LogLevel
    LogGroupMask groups;
    const char* message;  // zero-terminated, at most kMaxLogMessageLength characters
};

struct LogTargetApi;

// The logger's table of plain functions. The slot order is fixed.
struct LogApi {
    int32_t (*GetApiVersion)();       // always 1
    void (*Initialize)();             // takes a reference
    int32_t (*Shutdown)();            // drops one; returns the count left
    void (*SetLevel)(int32_t level);  // the threshold
    int32_t (*GetLevel)();
    void (*SetExcludeGroups)(LogGroupMask groups);
    LogGroupMask (*GetExcludeGroups)();
    void (*Mute)();
    void (*Unmute)();
    void (*SetReservedFlag)();  // stored only; nothing reads it
    void (*ClearReservedFlag)();
    void (*AttachTarget)(LogTargetApi* target);     // appends, duplicates included
    void (*DetachTarget)(LogTargetApi* target);     // removes every occurrence
    LogTargetApi* (*FindTarget)(const char* name);  // first attached with that name
    LogTargetApi* (*GetStdOutTarget)();
    LogTargetApi* (*GetStdErrTarget)();
    LogTargetApi* (*GetDebuggerTarget)();
    void (*GetGroupMask)(LogGroupMask* out, const char* code);  // registers a new code
    void (*GroupsToText)(char* buffer, uint32_t size, LogGroupMask mask);
    void (*FormatLine)(char* buffer, uint32_t size, const char* format, const LogRecord* record);
    const char* (*LevelName)(int32_t level);  // six characters
    const char* (*ProgramName)();
    void (*LocalTimeNow)(int32_t fields[7]);
    int32_t (*FormatTimestamp)(char* buffer, uint32_t size, const int32_t fields[7]);
    int32_t (*FormatFileTimestamp)(char* buffer, uint32_t size, const int32_t fields[7]);
    void (*Write)(int32_t level, LogGroupMask groups, const char* format, va_list arguments);
};

static_assert(sizeof(LogApi) == 26 * sizeof(void (*)()), "the LogApi table has 26 slots");
static_assert(offsetof(LogApi, Write) == 25 * sizeof(void (*)()));

const LogApi* GetLogApi();

// The one log call: printf-style, forwarded to the Write slot.
KIV_PRINTF_FORMAT(3, 4)
void Log(int32_t level, LogGroupMask groups, const char* format, ...);

// Filters, formats and fans out one message (the Write slot). Creates the logger's state when
// none exists, without taking a reference.
void WriteLogRecord(int32_t level, LogGroupMask groups, const char* format, va_list arguments);

// The numbers of warnings and errors that passed the global filters since the state was created;
// 0 when no state exists.
[[nodiscard]] uint64_t LoggedWarningCount();
[[nodiscard]] uint64_t LoggedErrorCount();

}  // namespace Ostrel
