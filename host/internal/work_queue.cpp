/*
 * Keeps pending items in an unsorted vector and scans it for the next one to run. Push gives each
 * item a growing order number, which breaks ties and also serves as a mark: a caller can take the
 * items queued before it and leave newer ones waiting. Position in the vector means nothing, so
 * PutBack can append an item, with its old number, without costing it its turn.
 */
#include "host/internal/work_queue.h"

#include <algorithm>

namespace Ostrel::Host::Internal {

void WorkQueue::Push(WorkItem item) {
    item.order = nextOrder_++;
    items_.push_back(std::move(item));
}

std::optional<WorkItem> WorkQueue::TakeNextReady(int64_t now, uint64_t yields,
                                                 bool releaseYieldBound, uint64_t queuedBefore) {
    auto ready = [&](const WorkItem& item) {
        if (item.order >= queuedBefore) {
            return false;
        }
        // For a yield-bound item due plays no part in readiness, though it still counts in the
        // ordering below.
        if (item.dueYield != 0) {
            return releaseYieldBound || item.dueYield <= yields;
        }
        return item.due <= now;
    };
    auto first = items_.end();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        // With ready items of due 20 order 1, due 10 order 3 and due 10 order 2, the last one is
        // taken.
        if (ready(*it) && (first == items_.end() || it->due < first->due ||
                           (it->due == first->due && it->order < first->order))) {
            first = it;
        }
    }
    if (first == items_.end()) {
        return std::nullopt;
    }
    WorkItem taken = std::move(*first);
    items_.erase(first);
    return taken;
}

void WorkQueue::PutBack(WorkItem item) { items_.push_back(std::move(item)); }

std::optional<int64_t> WorkQueue::NextDue() const {
    std::optional<int64_t> next;
    for (const WorkItem& item : items_) {
        // Yield-bound items are left out because the passing of time alone does not make them
        // ready.
        if (item.dueYield == 0 && (!next || item.due < *next)) {
            next = item.due;
        }
    }
    return next;
}

size_t WorkQueue::Drop(uint32_t clientHandle, WorkKind kind) {
    auto kept = std::remove_if(items_.begin(), items_.end(), [&](const WorkItem& item) {
        return item.clientHandle == clientHandle && item.kind == kind;
    });
    size_t dropped = static_cast<size_t>(items_.end() - kept);
    items_.erase(kept, items_.end());
    return dropped;
}

std::vector<PendingWork> WorkQueue::Describe() const {
    // Sorts pointers, so the queue stays as it is and no callbacks are copied.
    std::vector<const WorkItem*> sorted;
    for (const WorkItem& item : items_) {
        sorted.push_back(&item);
    }
    std::sort(sorted.begin(), sorted.end(), [](const WorkItem* a, const WorkItem* b) {
        return a->due != b->due ? a->due < b->due : a->order < b->order;
    });
    std::vector<PendingWork> described;
    for (const WorkItem* item : sorted) {
        described.push_back(
            {item->kind, Duration(item->due), item->dueYield, item->clientHandle, item->label});
    }
    return described;
}

}  // namespace Ostrel::Host::Internal
