#include "common/log.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "common/console_log_targets.h"
#include "common/log_clocks.h"
#include "common/log_groups.h"
#include "common/log_line.h"
#include "common/memory.h"
#include "platform/critical_section.h"
#include "platform/print.h"
#include "platform/process.h"
#include "platform/static_lock.h"

namespace Ostrel {
namespace {

constexpr uint32_t kProgramPathSize = 1024;

struct LoggerState {
    Platform::CriticalSection lock;
    std::vector<LogTargetApi*> targets;  // in attachment order
    uint8_t reservedFlag = 0;
    // Read by the drop tests without the lock.
    std::atomic<uint8_t> muted{0};
    std::atomic<int32_t> threshold{kLogWarn};
    std::atomic<LogGroupMask> excludedGroups{kLogGroupXtr};
    char programPath[kProgramPathSize] = {};
    const char* programName = "<unknown>";
    StdErrLogTarget stdErrTarget;
    // Built with the state but not attached; a caller gets it from GetStdOutTarget and attaches
    // it.
    StdOutLogTarget stdOutTarget;
    DebuggerConsoleLogTarget debuggerTarget;
    uint64_t warnings = 0;  // under the lock
    uint64_t errors = 0;
};

constinit std::atomic<LoggerState*> g_state{nullptr};
constinit std::atomic<int32_t> g_references{0};
// Serialises creating and destroying the state, so two first writers cannot build two.
constinit Platform::StaticLock g_lifeLock;

LoggerState* CurrentState() { return g_state.load(std::memory_order_acquire); }

LoggerState* CreateLoggerState() {
    Platform::StaticLockGuard guard(g_lifeLock);
    if (LoggerState* existing = CurrentState()) {
        return existing;
    }
    void* memory = MemAlloc(sizeof(LoggerState));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* state = new (memory) LoggerState();
    // Writers that see the new pointer wait on the lock until the default targets are attached.
    Platform::CriticalSectionLock lock(state->lock);
    if (Platform::GetExecutablePath(state->programPath, kProgramPathSize) > 0) {
        state->programName = Platform::FileNamePart(state->programPath);
    }
    // Publishing comes before Attach because Attach calls back into AttachTarget, which looks up
    // the state again. With the pointer still null it would re-enter CreateLoggerState while the
    // guard is held. The callback also takes the state's lock a second time on this thread.
    g_state.store(state, std::memory_order_release);
    state->stdErrTarget.Attach();
    state->debuggerTarget.Attach();
    return state;
}

LoggerState* EnsureState() {
    LoggerState* state = CurrentState();
    return state != nullptr ? state : CreateLoggerState();
}

void DestroyLoggerState() {
    Platform::StaticLockGuard guard(g_lifeLock);
    LoggerState* state = CurrentState();
    if (state == nullptr) {
        return;
    }
    {
        // This scope ends before the destructor runs, because the lock is itself a member of the
        // state.
        Platform::CriticalSectionLock lock(state->lock);
        // The last attached first; each target's own detach clears its attached flag.
        while (!state->targets.empty()) {
            LogTargetApi* target = state->targets.back();
            // Removing the entry first shortens the list on each pass, even when the target's
            // detach removes nothing. The pointer in g_state is still set, so a DetachTarget call
            // from the target finds this state.
            state->targets.pop_back();
            target->Detach(target);
        }
    }
    g_state.store(nullptr, std::memory_order_release);
    state->~LoggerState();
    MemFree(state);
}

// The level is tested first, then a record without groups skips both masks, and exclusion wins
// over inclusion. With groups 0x42 an include mask of 0x40 accepts the record, but an exclude mask
// of 0x02 rejects it even then.
bool Accepts(LogTargetApi* target, const LogRecord& record) {
    if (record.level < target->GetLevel(target)) {
        return false;
    }
    if (record.groups == 0) {
        return true;
    }
    if ((record.groups & target->GetExcludeMask(target)) != 0) {
        return false;
    }
    LogGroupMask include = target->GetIncludeMask(target);
    return include == 0 || (record.groups & include) != 0;
}

// Takes a pointer to member so both counters share one locked read, and uses CurrentState so that
// asking for a count does not create the logger.
uint64_t ReadCounter(uint64_t LoggerState::*counter) {
    LoggerState* state = CurrentState();
    if (state == nullptr) {
        return 0;
    }
    Platform::CriticalSectionLock lock(state->lock);
    return state->*counter;
}

int32_t ApiVersion() { return 1; }

void Initialize() {
    // fetch_add returns the old count, so only the step from 0 to 1 creates; a state that an
    // earlier write built is kept.
    if (g_references.fetch_add(1, std::memory_order_acq_rel) + 1 == 1) {
        CreateLoggerState();
    }
}

// An unmatched Shutdown leaves the count at 0: a negative count would keep the next
// Initialize/Shutdown pair from ever freeing the state.
int32_t Shutdown() {
    int32_t count = g_references.load(std::memory_order_acquire);
    // A failed exchange reloads count, so the test for 0 runs again on the fresh value. From 2 the
    // call returns 1 and keeps the state; from 1 it returns 0 and destroys it.
    do {
        if (count <= 0) {
            return 0;
        }
    } while (!g_references.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
    if (count - 1 == 0) {
        DestroyLoggerState();
    }
    return count - 1;
}

// Runs the function on the state, creating it if needed. When allocation fails the function is
// skipped, so GetLevel and GetExcludeGroups return the defaults they start with.
template <typename Function>
void UnderLock(Function&& function) {
    if (LoggerState* state = EnsureState()) {
        Platform::CriticalSectionLock lock(state->lock);
        function(*state);
    }
}

void SetLevel(int32_t level) {
    UnderLock([&](LoggerState& state) { state.threshold.store(level); });
}

int32_t GetLevel() {
    int32_t level = kLogWarn;
    UnderLock([&](LoggerState& state) { level = state.threshold.load(); });
    return level;
}

void SetExcludeGroups(LogGroupMask groups) {
    UnderLock([&](LoggerState& state) { state.excludedGroups.store(groups); });
}

LogGroupMask GetExcludeGroups() {
    LogGroupMask groups = kLogGroupXtr;
    UnderLock([&](LoggerState& state) { groups = state.excludedGroups.load(); });
    return groups;
}

void Mute() {
    UnderLock([](LoggerState& state) { state.muted.store(1); });
}

void Unmute() {
    UnderLock([](LoggerState& state) { state.muted.store(0); });
}

void SetReservedFlag() {
    UnderLock([](LoggerState& state) { state.reservedFlag = 1; });
}

void ClearReservedFlag() {
    UnderLock([](LoggerState& state) { state.reservedFlag = 0; });
}

void AttachTarget(LogTargetApi* target) {
    if (target == nullptr) {
        return;
    }
    UnderLock([&](LoggerState& state) { state.targets.push_back(target); });
}

void DetachTarget(LogTargetApi* target) {
    // No state is created here, so a target destroyed after the last Shutdown does not bring the
    // logger back.
    LoggerState* state = CurrentState();
    if (state == nullptr) {
        return;
    }
    Platform::CriticalSectionLock lock(state->lock);
    std::erase(state->targets, target);
}

LogTargetApi* FindTarget(const char* name) {
    LogTargetApi* found = nullptr;
    if (name == nullptr) {
        return found;
    }
    UnderLock([&](LoggerState& state) {
        for (LogTargetApi* target : state.targets) {
            if (std::strcmp(target->GetName(target), name) == 0) {
                found = target;
                return;
            }
        }
    });
    return found;
}

LogTargetApi* GetStdOutTarget() {
    LoggerState* state = EnsureState();
    return state != nullptr ? state->stdOutTarget.Api() : nullptr;
}

LogTargetApi* GetStdErrTarget() {
    LoggerState* state = EnsureState();
    return state != nullptr ? state->stdErrTarget.Api() : nullptr;
}

LogTargetApi* GetDebuggerTarget() {
    LoggerState* state = EnsureState();
    return state != nullptr ? state->debuggerTarget.Api() : nullptr;
}

void GetGroupMask(LogGroupMask* out, const char* code) {
    if (out != nullptr) {
        *out = RegisterLogGroup(code);
    }
}

const char* ProgramName() {
    LoggerState* state = EnsureState();
    return state != nullptr ? state->programName : "<unknown>";
}

void LocalTimeNow(int32_t fields[7]) { GetLocalTimeFields(fields); }

// Entries must follow the slot order of LogApi. Neighbours with the same signature, such as Mute
// and Unmute, would compile in the wrong order without an error.
constinit const LogApi g_logApi = {
    ApiVersion,
    Initialize,
    Shutdown,
    SetLevel,
    GetLevel,
    SetExcludeGroups,
    GetExcludeGroups,
    Mute,
    Unmute,
    SetReservedFlag,
    ClearReservedFlag,
    AttachTarget,
    DetachTarget,
    FindTarget,
    GetStdOutTarget,
    GetStdErrTarget,
    GetDebuggerTarget,
    GetGroupMask,
    GroupsToText,
    FormatLogLine,
    LogLevelName,
    ProgramName,
    LocalTimeNow,
    FormatLogTimestamp,
    FormatLogFileTimestamp,
    WriteLogRecord,
};

}  // namespace

const LogApi* GetLogApi() { return &g_logApi; }

void Log(int32_t level, LogGroupMask groups, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    GetLogApi()->Write(level, groups, format, arguments);
    va_end(arguments);
}

void WriteLogRecord(int32_t level, LogGroupMask groups, const char* format, va_list arguments) {
    LoggerState* state = EnsureState();
    if (state == nullptr) {
        return;
    }
    // Filters run before any formatting, so a dropped message costs little and never takes the
    // state's lock. At the default threshold of 1, level 0 stops here; groups of 0 cannot match
    // the exclude mask.
    if (state->muted.load(std::memory_order_relaxed) != 0 ||
        level < state->threshold.load(std::memory_order_relaxed) ||
        (groups & state->excludedGroups.load(std::memory_order_relaxed)) != 0) {
        return;
    }
    char message[kLogLineBufferSize];
    if (format == nullptr) {
        message[0] = '\0';
    } else {
        Platform::TruncatingVsnprintf(message, sizeof message, format, arguments);
    }
    int32_t time[kLocalTimeFieldCount];
    GetLocalTimeFields(time);
    LogRecord record{time[0], time[1], time[2], time[3], time[4],
                     time[5], time[6], level,   groups,  message};

    Platform::CriticalSectionLock lock(state->lock);
    // Counted before the targets' own filters, so a warning that no target accepts still counts.
    if (level == kLogWarn) {
        ++state->warnings;
    } else if (level == kLogError) {
        ++state->errors;
    }
    // By index, since a target may detach or attach tables while it writes; when the entry at
    // the index changed, the next unvisited target has moved into it.
    for (size_t i = 0; i < state->targets.size();) {
        LogTargetApi* target = state->targets[i];
        if (Accepts(target, record)) {
            target->Write(target, &record);
        }
        // With targets A, B, C, if B detaches itself while writing at index 1, C moves to index 1,
        // the comparison fails and i stays, so C is not skipped.
        if (i < state->targets.size() && state->targets[i] == target) {
            ++i;
        }
    }
}

uint64_t LoggedWarningCount() { return ReadCounter(&LoggerState::warnings); }

uint64_t LoggedErrorCount() { return ReadCounter(&LoggerState::errors); }

}  // namespace Ostrel
