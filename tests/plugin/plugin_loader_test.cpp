#include "plugin/plugin_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "tests/common/recording_log_target.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;
using Testing::RecordingLogTarget;

class RefusingPlugin final : public AppModule {
    void RegisterApi() override { throw std::runtime_error("no routes today"); }
};

// Keeps the record, then fails as a log target whose heap ran out would.
class ThrowingLogTarget final : public RecordingLogTarget {
public:
    ThrowingLogTarget() : RecordingLogTarget("ThrowingLogTarget") {}
    bool Write(const LogRecord* record) override {
        (void)RecordingLogTarget::Write(record);
        throw std::bad_alloc();
    }
};

using PluginLoaderTest = LoggerTest;

// The loader is noexcept: a plugin that throws while it registers is dropped and logged, and a
// log that throws in turn must not end the process.
TEST_F(PluginLoaderTest, APluginThatThrowsWhileRegisteringIsDroppedAndLogged) {
    for (const bool logThrows : {false, true}) {
        SCOPED_TRACE(logThrows ? "the log throws" : "the log writes");
        std::unique_ptr<RecordingLogTarget> target = logThrows
                                                         ? std::make_unique<ThrowingLogTarget>()
                                                         : std::make_unique<RecordingLogTarget>();
        target->Attach();
        PluginRegistration record{};
        record.majorVersion = 18;
        LoadPlugin<RefusingPlugin>(&record, "refusing");
        const void* plugin = record.plugin;
        const PluginEntryTable* entryTable = record.entryTable;
        EXPECT_EQ(plugin, nullptr);
        EXPECT_EQ(entryTable, nullptr);
        ASSERT_EQ(target->records.size(), 1u);
        EXPECT_EQ(target->records[0].message,
                  "Dropped an exception in the loader callback refusing");
    }
}

}  // namespace
}  // namespace Ostrel
