/*
 * Passes each log record to the host's function table, reading the Log slot afresh every time;
 * Write returns true even when the record is dropped.
 */
#include "common/plugin_log_target.h"

namespace Ostrel {

PluginLogTarget::PluginLogTarget(HostApi* hostApi) : hostApi_(hostApi) {
    Api()->Write = WriteThunk;
}

PluginLogTarget::~PluginLogTarget() { LogTarget::Detach(); }

const char* PluginLogTarget::GetName() const { return "PluginLogTarget"; }

bool PluginLogTarget::Write(const LogRecord* record) {
    if (hostApi_ != nullptr && hostApi_->Log != nullptr) {
        hostApi_->Log(hostApi_, record->level, record->message);
    }
    return true;
}

}  // namespace Ostrel
