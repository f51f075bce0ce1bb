/*
 * Runs a background thread that measures how long the plugins have been silent while a call is in
 * progress. Inside objects keep calls_ current and Heard refreshes lastHeard_; Run checks both and
 * reports at most once. mutex_ guards calls_ and stop_, while lastHeard_ is atomic.
 */
#include "host/internal/silence_watch.h"

#include <algorithm>

namespace Ostrel::Host::Internal {

SilenceWatch::SilenceWatch(std::chrono::milliseconds cap,
                           std::function<void(const std::string&)> onSilence)
    : cap_(cap), onSilence_(std::move(onSilence)) {
    lastHeard_.store(Now());
    if (cap_.count() > 0) {
        thread_ = std::thread([this] { Run(); });
    }
}

SilenceWatch::~SilenceWatch() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SilenceWatch::Heard() { lastHeard_.store(Now()); }

int64_t SilenceWatch::Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SilenceWatch::Inside::Inside(SilenceWatch& watch, std::string call) : watch_(watch) {
    watch_.Heard();
    std::lock_guard lock(watch_.mutex_);
    id_ = watch_.nextId_++;
    watch_.calls_.push_back(Call{id_, std::move(call)});
}

// Erases by id rather than from the back, so overlapping calls may end in any order.
SilenceWatch::Inside::~Inside() {
    watch_.Heard();
    std::lock_guard lock(watch_.mutex_);
    auto& calls = watch_.calls_;
    calls.erase(std::find_if(calls.begin(), calls.end(),
                             [this](const Call& call) { return call.id == id_; }));
}

// For a cap of 2 ms, cap_ / 4 is 0; the step is raised to 1 ms so the loop does not spin.
void SilenceWatch::Run() {
    // Looks a few times per cap, so the process ends at most a quarter of the cap late.
    const auto step = std::max(cap_ / 4, std::chrono::milliseconds(1));
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, step, [this] { return stop_; })) {
        if (!calls_.empty() && Now() - lastHeard_.load() > cap_.count()) {
            // The innermost call is the one the plugin is stuck in.
            std::string call = calls_.back().name;
            // The callback runs without the lock, so it does not block Inside objects on other
            // threads.
            lock.unlock();
            onSilence_(call);
            return;
        }
    }
}

}  // namespace Ostrel::Host::Internal
