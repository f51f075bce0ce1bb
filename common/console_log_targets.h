#pragma once

#include <cstdint>

#include "common/log_target.h"

namespace Ostrel {

// Targets that print each record as one line built by FormatLogLine from the target's format.
// The logger's state owns one of each concrete target. Each starts at level WARN with these
// filters and formats:
//   StdErrLogTarget           include DBG, exclude GEN, "#E(#T): #L| #M"
//   StdOutLogTarget           include GEN, exclude DBG, "#M", no flush after each line
//   DebuggerConsoleLogTarget  include DBG, exclude none, "#E(#T): #L| #M"
class BaseConsoleLogTarget : public LogTarget {
public:
    ~BaseConsoleLogTarget() override;

    const char* GetName() const override;
    bool Write(const LogRecord* record) override;
    virtual void Flush() = 0;

protected:
    BaseConsoleLogTarget() = default;
    // Every concrete target detaches in its own destructor, before its part of the object goes.
    void DetachUnderLock();
    // Prints one finished line; runs under the target's lock.
    virtual void Output(const char* line) = 0;
};

class StdErrLogTarget : public BaseConsoleLogTarget {
public:
    StdErrLogTarget();
    ~StdErrLogTarget() override;
    const char* GetName() const override;
    void Flush() override;

protected:
    void Output(const char* line) override;
};

class StdOutLogTarget : public BaseConsoleLogTarget {
public:
    StdOutLogTarget();
    ~StdOutLogTarget() override;
    const char* GetName() const override;
    void Flush() override;

    // Lines are flushed after each write when this is 1; off for the logger's own instance.
    void SetFlushAfterEachLine(uint8_t flush) { flushAfterEachLine_ = flush; }

protected:
    void Output(const char* line) override;

private:
    uint8_t flushAfterEachLine_ = 0;
};

// The debugger's output channel (OutputDebugText); Flush has nothing to do.
class DebuggerConsoleLogTarget : public BaseConsoleLogTarget {
public:
    DebuggerConsoleLogTarget();
    ~DebuggerConsoleLogTarget() override;
    const char* GetName() const override;
    void Flush() override;

protected:
    void Output(const char* line) override;
};

}  // namespace Ostrel
