#include "bench/internal/ratio_table.h"

#include <cstdio>

namespace Ostrel::Bench {

// The unit follows the size: 2.5e-7 gives "250.0 ns", 4.25e-5 gives "42.50 us" and 0.25 gives
// "250.000 ms", milliseconds being the largest unit.
std::string FormatSeconds(double seconds) {
    if (seconds < 0) {
        return "-";
    }
    char text[32];
    if (seconds < 1e-6) {
        std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    } else if (seconds < 1e-3) {
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    }
    return text;
}

double BestTime(const RunResults& results, const std::string& name) {
    auto found = results.find(name);
    return found != results.end() && found->second.error.empty() ? found->second.Best() : -1.0;
}

void PrintRunResults(const RunResults& results) {
    std::printf("\n%-44s %14s %14s %5s\n", "benchmark (CPU time per iteration)", "best", "median",
                "runs");
    for (const auto& [name, figures] : results) {
        std::printf("%-44s %14s %14s %5zu", name.c_str(), FormatSeconds(figures.Best()).c_str(),
                    FormatSeconds(figures.Median()).c_str(), figures.seconds.size());
        if (!figures.error.empty()) {
            std::printf("  ERROR: %s", figures.error.c_str());
        }
        std::printf("\n");
    }
}

void PrintRatioTable(const RunResults& results, const RatioTable& table) {
    bool any = false;
    for (const Comparison& comparison : table.comparisons) {
        for (const std::string& column : table.columns) {
            any = any || (BestTime(results, std::string(comparison.ours) + "/" + column) > 0 &&
                          BestTime(results, std::string(comparison.theirs) + "/" + column) > 0);
        }
    }
    if (!any) {
        return;
    }
    std::printf("\n%s\n%-34s %8s", table.title, "", "target");
    for (const std::string& column : table.columns) {
        std::printf(" %14s", column.c_str());
    }
    std::printf("\n");
    for (const Comparison& comparison : table.comparisons) {
        char target[16] = "report";
        if (comparison.target > 0) {
            std::snprintf(target, sizeof target, "%s%.2f",
                          comparison.strict ? "<" : "<=", comparison.target);
        }
        std::printf("%-34s %8s", comparison.label, target);
        for (const std::string& column : table.columns) {
            const double ours = BestTime(results, std::string(comparison.ours) + "/" + column);
            const double theirs = BestTime(results, std::string(comparison.theirs) + "/" + column);
            if (ours <= 0 || theirs <= 0) {
                std::printf(" %14s", "-");
                continue;
            }
            const double ratio = ours / theirs;
            char cell[32];
            if (comparison.target > 0) {
                const bool met =
                    comparison.strict ? ratio < comparison.target : ratio <= comparison.target;
                std::snprintf(cell, sizeof cell, "%.2f %s", ratio, met ? "ok" : "MISS");
            } else {
                std::snprintf(cell, sizeof cell, "%.2f", ratio);
            }
            std::printf(" %14s", cell);
        }
        std::printf("\n");
    }
}

int CountFailures(const RunResults& results) {
    int failures = 0;
    for (const auto& [name, figures] : results) {
        // Counts names, so several failed runs of one benchmark add 1.
        failures += figures.error.empty() ? 0 : 1;
    }
    return failures;
}

}  // namespace Ostrel::Bench
