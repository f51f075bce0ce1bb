#pragma once

#include <atomic>

#include "abi/host_boundary.h"
#include "common/log_target.h"

namespace Ostrel {

// Hands each record to the host's Log slot once the plugin runs inside the host. The host gets
// the level and the bare message only: no time, level name or groups, and the target's format
// is not used. Its write takes no lock. The table's write thunk is installed by the constructor.
class PluginLogTarget : public LogTarget {
public:
    // The table is the host's and must outlive the target; a null table drops every record.
    explicit PluginLogTarget(HostApi* hostApi);
    ~PluginLogTarget() override;

    const char* GetName() const override;
    bool Write(const LogRecord* record) override;
    // From here on every record is dropped, the target staying attached: the host is gone, and
    // the target may not be destroyed where the plugin learns it (inside one of its own writes,
    // under the logger's lock, which destroying it would take before its own lock: the reverse
    // of configuring it).
    void ForgetHost();

private:
    std::atomic<HostApi*> hostApi_;
};

}  // namespace Ostrel
