#include "common/plugin_log_target.h"

namespace Ostrel {

PluginLogTarget::PluginLogTarget(HostApi* hostApi) : hostApi_(hostApi) {
    Api()->Write = WriteThunk;
}

PluginLogTarget::~PluginLogTarget() { LogTarget::Detach(); }

const char* PluginLogTarget::GetName() const { return "PluginLogTarget"; }

bool PluginLogTarget::Write(const LogRecord* record) {
    if (HostApi* api = hostApi_.load(); api != nullptr && api->Log != nullptr) {
        api->Log(api, record->level, record->message);
    }
    return true;
}

void PluginLogTarget::ForgetHost() { hostApi_.store(nullptr); }

}  // namespace Ostrel
