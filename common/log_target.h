#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/log.h"
#include "platform/critical_section.h"

namespace Ostrel {

// A log target's table of plain functions, embedded in the target. The logger's attached list
// holds pointers to these tables; every function takes the table's own address first and maps it
// back to its target. The slot order is fixed.
struct LogTargetApi {
    int32_t (*GetApiVersion)(LogTargetApi* self);  // 1
    void (*SetLevel)(LogTargetApi* self, int32_t level);
    int32_t (*GetLevel)(LogTargetApi* self);
    void (*SetGroupMasks)(LogTargetApi* self, LogGroupMask include, LogGroupMask exclude);
    LogGroupMask (*GetIncludeMask)(LogTargetApi* self);
    LogGroupMask (*GetExcludeMask)(LogTargetApi* self);
    const char* (*GetName)(LogTargetApi* self);
    const char* (*GetFormat)(LogTargetApi* self);
    void (*Attach)(LogTargetApi* self);
    void (*Detach)(LogTargetApi* self);  // without the target's lock
    uint8_t (*IsAttached)(LogTargetApi* self);
    bool (*Write)(LogTargetApi* self, const LogRecord* record);
};

static_assert(sizeof(LogTargetApi) == 12 * sizeof(void (*)()), "the table has 12 slots");

// The argument of LogTarget::Configure.
struct LogTargetSettings {
    int32_t level;
    LogGroupMask includeMask;
    LogGroupMask excludeMask;
    std::string format;
};

inline constexpr const char kDefaultLogTargetFormat[] = "#D| #L| #G| #M";

// A sink for log records with its own level and group filters and a line format. A record
// reaches it when its level is not below the target's and, unless its groups are 0, it shares no
// bit with the exclude mask and (for a non-zero include mask) at least one with the include mask.
class LogTarget {
public:
    LogTarget();
    virtual ~LogTarget();
    LogTarget(const LogTarget&) = delete;
    LogTarget& operator=(const LogTarget&) = delete;

    // Virtual operations, in their fixed order.
    // Under the target's lock: clears attached and removes the table from the logger's list.
    virtual void Detach();
    virtual const char* GetName() const;
    virtual const char* GetFormat() const;
    virtual bool Write(const LogRecord* record) = 0;

    LogTargetApi* Api() { return &table_; }
    // The target whose table this is; only for tables embedded in a LogTarget.
    static LogTarget* FromApi(LogTargetApi* api);
    // The table's Write slot of every concrete target: calls the virtual Write. The constructor
    // installs a Write slot that returns false; concrete targets install this one.
    static bool WriteThunk(LogTargetApi* api, const LogRecord* record);

    void SetLevel(int32_t level);
    int32_t GetLevel() const { return level_.load(std::memory_order_relaxed); }
    // exclude = exclude; include = include without the excluded bits.
    void SetGroupMasks(LogGroupMask include, LogGroupMask exclude);
    LogGroupMask GetIncludeMask() const { return includeMask_.load(std::memory_order_relaxed); }
    LogGroupMask GetExcludeMask() const { return excludeMask_.load(std::memory_order_relaxed); }
    // When not attached: marks the target attached and appends its table to the logger's list.
    void Attach();
    bool IsAttached() const { return attached_.load(std::memory_order_acquire) != 0; }

    // Under the target's lock: detaches, applies the settings and attaches again, so a
    // configured target is always last in the logger's list, and never in it twice.
    void Configure(const LogTargetSettings& settings);

protected:
    // Detaching without the target's lock (the table's Detach slot, and destructors).
    void DetachSteps();
    Platform::CriticalSection& Lock() { return lock_; }
    // For concrete targets whose line format differs from the default.
    void SetFormat(const char* format) { format_ = format; }

private:
    static void DetachSlot(LogTargetApi* api);

    // The table and the way back to its target.
    struct Table : LogTargetApi {
        LogTarget* target;
    };

    Table table_;
    std::atomic<uint8_t> attached_{0};
    Platform::CriticalSection lock_;
    std::atomic<int32_t> level_{kLogWarn};
    std::atomic<LogGroupMask> includeMask_{0};
    std::atomic<LogGroupMask> excludeMask_{0};
    std::string format_ = kDefaultLogTargetFormat;
};

}  // namespace Ostrel
