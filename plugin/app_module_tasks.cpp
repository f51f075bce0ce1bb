// AppModule: scheduled tasks.

#include <mutex>
#include <string>

#include "common/log.h"
#include "plugin/app_module.h"

namespace Ostrel {

// Returns what ScheduleCallback returns, or 0 for an empty task. The record's own id is internal
// and only serves to erase it.
uint64_t AppModule::ScheduleTask(const std::string& label, const std::function<void()>& task,
                                 SteadyClock::time_point deadline) {
    if (!task) {
        Log(kLogError, kLogGroupDbg, "%s: Refused to schedule the empty task %s",
            moduleName.c_str(), label.c_str());
        return 0;
    }
    // Ticks are taken as nanoseconds: a deadline 250 ms ahead gives 250000000 * 1e-9 = 0.25
    // seconds, a past one 0.
    const SteadyClock::time_point now = SteadyClock::now();
    // Compared first, so that a deadline far in the past cannot overflow the difference.
    const double delay =
        deadline > now ? static_cast<double>((deadline - now).count()) * 1e-9 : 0.0;
    ScheduledTask* record = nullptr;
    {
        std::lock_guard<std::mutex> lock(taskMutex);
        const uint64_t id = nextTaskId++;
        // The host gets a pointer to the table's own element, so the entry must stay until the
        // callback has run.
        record = &scheduledTasks.emplace(id, ScheduledTask{this, id, task}).first->second;
    }
    return ScheduleCallback(label.c_str(), &AppModule::ScheduledTaskCallback, record, delay, 0);
}

void AppModule::ScheduledTaskCallback(void* context) {
    if (context == nullptr) {
        return;
    }
    auto* record = static_cast<ScheduledTask*>(context);
    Internal::ModuleEntry entry(record->owner);
    RunScheduledTask(record);
}

void AppModule::RunScheduledTask(ScheduledTask* record) {
    // Owner and id are copied out because the erase below destroys the record. A throwing task is
    // caught and reported, so its record is erased too.
    AppModule* owner = record->owner;
    const uint64_t id = record->id;
    // No lock while it runs: a task may schedule further tasks.
    try {
        record->task();
    } catch (...) {
        Internal::ReportDroppedException("task", owner->moduleName.c_str());
    }
    std::lock_guard<std::mutex> lock(owner->taskMutex);
    owner->scheduledTasks.erase(id);
}

}  // namespace Ostrel
