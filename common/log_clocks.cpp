#include "common/log_clocks.h"

#include "platform/clock_source.h"

namespace Ostrel {
namespace {

// The reciprocal and the base counter value, fixed by the first reading of the elapsed clock.
struct ElapsedBase {
    double reciprocal;
    int64_t start;
};

}  // namespace

int64_t GetPerformanceFrequency() {
    static const int64_t frequency = Platform::PerformanceFrequency();
    return frequency;
}

double ElapsedSeconds() {
    static const ElapsedBase base{1.0 / static_cast<double>(GetPerformanceFrequency()),
                                  Platform::PerformanceCounter()};
    return static_cast<double>(Platform::PerformanceCounter() - base.start) * base.reciprocal;
}

void GetLocalTimeFields(int32_t out[kLocalTimeFieldCount]) {
    Platform::LocalTime now = Platform::CurrentLocalTime();
    out[0] = now.year;
    out[1] = now.month;
    out[2] = now.day;
    out[3] = now.hour;
    out[4] = now.minute;
    out[5] = now.second;
    out[6] = now.millisecond;
}

}  // namespace Ostrel
