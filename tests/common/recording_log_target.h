#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/log_target.h"
#include "platform/debug_output.h"

namespace Ostrel::Testing {

struct WrittenRecord {
    int32_t level;
    LogGroupMask groups;
    std::string message;
};

// A target that keeps what it is given. It starts at level OKAY with no group filters, so only
// what a test sets filters it; writes may also append its name to a shared order list.
class RecordingLogTarget : public LogTarget {
public:
    explicit RecordingLogTarget(std::string name = "RecordingLogTarget",
                                std::vector<std::string>* order = nullptr)
        : name_(std::move(name)), order_(order) {
        Api()->Write = WriteThunk;
        SetLevel(kLogOkay);
    }
    ~RecordingLogTarget() override { Detach(); }

    const char* GetName() const override { return name_.c_str(); }
    bool Write(const LogRecord* record) override {
        records.push_back({record->level, record->groups, record->message});
        if (order_ != nullptr) {
            order_->push_back(name_);
        }
        return true;
    }

    std::vector<WrittenRecord> records;

private:
    std::string name_;
    std::vector<std::string>* order_;
};

// Collects the lines sent to the debugger output.
class DebugOutputCapture {
public:
    DebugOutputCapture() { previous_ = Platform::SetDebugOutputSink(Append, this); }
    ~DebugOutputCapture() { Platform::SetDebugOutputSink(previous_, nullptr); }
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::vector<std::string> lines;

private:
    static void Append(const char* text, void* context) {
        static_cast<DebugOutputCapture*>(context)->lines.push_back(text);
    }
    Platform::DebugOutputSink previous_ = nullptr;
};

// Detaches the built-in targets through their tables, so only a test's own targets remain.
inline void DetachBuiltInTargets() {
    const LogApi* api = GetLogApi();
    for (LogTargetApi* target :
         {api->GetStdErrTarget(), api->GetStdOutTarget(), api->GetDebuggerTarget()}) {
        target->Detach(target);
    }
}

// Holds a reference on the logger for the test, so the state and its targets go at the end.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override { GetLogApi()->Initialize(); }
    void TearDown() override { GetLogApi()->Shutdown(); }
};

}  // namespace Ostrel::Testing
