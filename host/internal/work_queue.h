#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/simulated_host.h"

namespace Ostrel::Host::Internal {

struct WorkItem {
    WorkKind kind = WorkKind::HostAction;
    int64_t due = 0;        // virtual nanoseconds since the host started
    uint64_t dueYield = 0;  // 0, or the yield count at which it falls due
    uint64_t order = 0;     // queuing order, which breaks ties of due time
    uint32_t clientHandle = 0;
    std::string label;
    std::function<void()> run;
};

// The host's pending work. Not locked: the host's mutex guards it.
class WorkQueue {
public:
    void Push(WorkItem item);
    // Removes and returns the first item ready at now after yields yields, in order of due
    // time and then of queuing, among the items queued before the mark queuedBefore (see
    // NextOrder). Yield-bound items are ready once their yield has come, or always when
    // releaseYieldBound is set.
    std::optional<WorkItem> TakeNextReady(int64_t now, uint64_t yields, bool releaseYieldBound,
                                          uint64_t queuedBefore);
    // Puts a taken item back in its old place.
    void PutBack(WorkItem item);
    // The mark of the next item to be queued.
    [[nodiscard]] uint64_t NextOrder() const { return nextOrder_; }
    // The earliest due time among the items that wait for time alone.
    [[nodiscard]] std::optional<int64_t> NextDue() const;
    [[nodiscard]] bool Empty() const { return items_.empty(); }
    [[nodiscard]] size_t Size() const { return items_.size(); }
    // Removes the items of one plugin and kind; returns how many.
    size_t Drop(uint32_t clientHandle, WorkKind kind);
    [[nodiscard]] std::vector<PendingWork> Describe() const;

private:
    std::vector<WorkItem> items_;
    uint64_t nextOrder_ = 1;
};

}  // namespace Ostrel::Host::Internal
