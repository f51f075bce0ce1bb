/*
 * Prints log records as lines of text on stderr, stdout or the debugger's channel. The shared
 * Write formats a record into a stack buffer, then takes the target's lock and hands the line to
 * the concrete class's Output, so threads writing to one target take turns. Each concrete
 * constructor installs WriteThunk and sets its masks and format; each destructor detaches first.
 */
#include "common/console_log_targets.h"

#include <cstdio>

#include "common/log_line.h"
#include "platform/debug_output.h"

namespace Ostrel {
namespace {

// "program(thread):  ERROR| message"
constexpr char kConsoleLineFormat[] = "#E(#T): #L| #M";

}  // namespace

// The concrete destructor has already detached by now, so DetachSteps runs twice for each target
// and must tolerate the repeat.
BaseConsoleLogTarget::~BaseConsoleLogTarget() { DetachUnderLock(); }

void BaseConsoleLogTarget::DetachUnderLock() {
    Platform::CriticalSectionLock guard(Lock());
    DetachSteps();
}

const char* BaseConsoleLogTarget::GetName() const { return "BaseConsoleLogTarget"; }

bool BaseConsoleLogTarget::Write(const LogRecord* record) {
    char line[kLogLineBufferSize];
    FormatLogLine(line, sizeof line, GetFormat(), record);
    Platform::CriticalSectionLock guard(Lock());
    Output(line);
    return true;
}

StdErrLogTarget::StdErrLogTarget() {
    Api()->Write = WriteThunk;
    SetGroupMasks(kLogGroupDbg, kLogGroupGen);
    SetFormat(kConsoleLineFormat);
}

// Detaching cannot wait for the base destructor: by then Output is pure virtual again, and a Write
// still arriving would have nothing to call.
StdErrLogTarget::~StdErrLogTarget() { DetachUnderLock(); }

const char* StdErrLogTarget::GetName() const { return "StdErrLogTarget"; }

void StdErrLogTarget::Flush() { std::fflush(stderr); }

void StdErrLogTarget::Output(const char* line) { std::fputs(line, stderr); }

StdOutLogTarget::StdOutLogTarget() {
    Api()->Write = WriteThunk;
    SetGroupMasks(kLogGroupGen, kLogGroupDbg);
    SetFormat("#M");
}

StdOutLogTarget::~StdOutLogTarget() { DetachUnderLock(); }

const char* StdOutLogTarget::GetName() const { return "StdOutLogTarget"; }

void StdOutLogTarget::Flush() { std::fflush(stdout); }

void StdOutLogTarget::Output(const char* line) {
    std::fputs(line, stdout);
    // Only the value 1 turns flushing on; other non-zero values leave it off.
    if (flushAfterEachLine_ == 1) {
        std::fflush(stdout);
    }
}

DebuggerConsoleLogTarget::DebuggerConsoleLogTarget() {
    Api()->Write = WriteThunk;
    SetGroupMasks(kLogGroupDbg, 0);
    SetFormat(kConsoleLineFormat);
}

DebuggerConsoleLogTarget::~DebuggerConsoleLogTarget() { DetachUnderLock(); }

const char* DebuggerConsoleLogTarget::GetName() const { return "DebuggerConsoleLogTarget"; }

void DebuggerConsoleLogTarget::Flush() {}

void DebuggerConsoleLogTarget::Output(const char* line) { Platform::OutputDebugText(line); }

}  // namespace Ostrel
