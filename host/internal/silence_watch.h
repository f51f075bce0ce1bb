#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Ostrel::Host::Internal {

// Watches the host's calls into its plugins on real time. A call that neither returns nor
// lets the plugin cross into the host for the cap (it spins or deadlocks inside) cannot be
// ended from outside; the watch calls onSilence with that call's name, which ends the process.
// A cap of zero watches nothing and starts no thread.
class SilenceWatch {
public:
    SilenceWatch(std::chrono::milliseconds cap, std::function<void(const std::string&)> onSilence);
    ~SilenceWatch();
    SilenceWatch(const SilenceWatch&) = delete;
    SilenceWatch& operator=(const SilenceWatch&) = delete;

    // A crossing in either direction: the plugins are not silent.
    void Heard();

    // One call into a plugin, from its start to its return.
    class Inside {
    public:
        Inside(SilenceWatch& watch, std::string call);
        ~Inside();
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;

    private:
        SilenceWatch& watch_;
        uint64_t id_;
    };

private:
    struct Call {
        uint64_t id;
        std::string name;
    };

    void Run();
    static int64_t Now();

    const std::chrono::milliseconds cap_;
    const std::function<void(const std::string&)> onSilence_;
    std::atomic<int64_t> lastHeard_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Call> calls_;  // in progress, outermost first
    uint64_t nextId_ = 1;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace Ostrel::Host::Internal
