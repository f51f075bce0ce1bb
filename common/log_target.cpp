/*
 * Connects the logger's plain function tables to target objects. The logger calls a slot with the
 * table's address, and the slot maps it back to the owning LogTarget and calls the member. Attach
 * and DetachSteps go the other way, through the LogApi table, and the attached flag decides
 * whether the logger's list has to change.
 */
#include "common/log_target.h"

namespace Ostrel {
namespace {

LogTarget* Target(LogTargetApi* api) { return LogTarget::FromApi(api); }

int32_t TableApiVersion(LogTargetApi*) { return 1; }
void TableSetLevel(LogTargetApi* api, int32_t level) { Target(api)->SetLevel(level); }
int32_t TableGetLevel(LogTargetApi* api) { return Target(api)->GetLevel(); }
void TableSetGroupMasks(LogTargetApi* api, LogGroupMask include, LogGroupMask exclude) {
    Target(api)->SetGroupMasks(include, exclude);
}
LogGroupMask TableGetIncludeMask(LogTargetApi* api) { return Target(api)->GetIncludeMask(); }
LogGroupMask TableGetExcludeMask(LogTargetApi* api) { return Target(api)->GetExcludeMask(); }
const char* TableGetName(LogTargetApi* api) { return Target(api)->GetName(); }
const char* TableGetFormat(LogTargetApi* api) { return Target(api)->GetFormat(); }
void TableAttach(LogTargetApi* api) { Target(api)->Attach(); }
uint8_t TableIsAttached(LogTargetApi* api) { return Target(api)->IsAttached() ? 1 : 0; }
bool TableWriteNothing(LogTargetApi*, const LogRecord*) { return false; }

}  // namespace

LogTarget::LogTarget() {
    // The cast limits the assignment to the twelve slots, which must stay in LogTargetApi order;
    // the way back to the target is set separately.
    static_cast<LogTargetApi&>(table_) = {
        TableApiVersion,     TableSetLevel,       TableGetLevel,   TableSetGroupMasks,
        TableGetIncludeMask, TableGetExcludeMask, TableGetName,    TableGetFormat,
        TableAttach,         DetachSlot,          TableIsAttached, TableWriteNothing,
    };
    table_.target = this;
}

// Concrete targets detach in their own destructors, before their part of the object goes; this
// one only catches a target that did not.
LogTarget::~LogTarget() { DetachSteps(); }

LogTarget* LogTarget::FromApi(LogTargetApi* api) { return static_cast<Table*>(api)->target; }

bool LogTarget::WriteThunk(LogTargetApi* api, const LogRecord* record) {
    return FromApi(api)->Write(record);
}

// The logger calls this slot while holding its own lock. Detach takes the target's lock first and
// the logger's second, so taking the target's lock here would reverse that order and could
// deadlock.
void LogTarget::DetachSlot(LogTargetApi* api) { FromApi(api)->DetachSteps(); }

void LogTarget::Detach() {
    Platform::CriticalSectionLock guard(lock_);
    DetachSteps();
}

const char* LogTarget::GetName() const { return "LogTarget"; }

const char* LogTarget::GetFormat() const { return format_.c_str(); }

void LogTarget::SetLevel(int32_t level) {
    Platform::CriticalSectionLock guard(lock_);
    level_.store(level, std::memory_order_relaxed);
}

void LogTarget::SetGroupMasks(LogGroupMask include, LogGroupMask exclude) {
    Platform::CriticalSectionLock guard(lock_);
    excludeMask_.store(exclude, std::memory_order_relaxed);
    // Include 0x42 with exclude 0x02 is stored as 0x40.
    includeMask_.store(include & ~exclude, std::memory_order_relaxed);
}

void LogTarget::Attach() {
    // The exchange returns the old flag, so of two threads attaching at once only one appends the
    // table.
    if (attached_.exchange(1, std::memory_order_acq_rel) == 0) {
        GetLogApi()->AttachTarget(Api());
    }
}

void LogTarget::DetachSteps() {
    if (attached_.exchange(0, std::memory_order_acq_rel) != 0) {
        GetLogApi()->DetachTarget(Api());
    }
}

void LogTarget::Configure(const LogTargetSettings& settings) {
    Platform::CriticalSectionLock guard(lock_);
    // Taking the table off the list first keeps the logger from passing it records while the
    // settings are half applied.
    DetachSteps();
    level_.store(settings.level, std::memory_order_relaxed);
    includeMask_.store(settings.includeMask, std::memory_order_relaxed);
    excludeMask_.store(settings.excludeMask, std::memory_order_relaxed);
    if (&settings.format != &format_) {
        format_ = settings.format;
    }
    Attach();
    // These setters take the target's lock again, so it must allow nested entry. SetGroupMasks
    // replaces the include mask stored above with one without the excluded bits.
    SetLevel(settings.level);
    SetGroupMasks(settings.includeMask, settings.excludeMask);
}

}  // namespace Ostrel
