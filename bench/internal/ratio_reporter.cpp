/*
 * Keeps the lowest CPU time of each benchmark while the normal console output goes on, then prints
 * a table of ratios between pairs of them. ReportRuns fills the map of times and PrintRatios reads
 * it, so the table has to be printed after the benchmarks have run.
 */
#include "bench/internal/ratio_reporter.h"

#include <algorithm>
#include <cstdio>

namespace Ostrel::Bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) {
            // A failed run is counted and adds no time, but the console reporter below still gets
            // it.
            ++failures_;
            continue;
        }
        // Each benchmark's best time: that of a single run, or the "min" statistic of its
        // repetitions, the time least disturbed by the rest of the machine.
        bool single = run.run_type == Run::RT_Iteration;
        bool best = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
        if ((!single && !best) || run.iterations == 0) {
            continue;
        }
        double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // The key is the function name alone, and PrintRatios looks up "name/corpus", so the
        // corpus has to be part of the registered name.
        auto [it, added] = seconds_.emplace(run.run_name.function_name, seconds);
        if (!added) {
            it->second = std::min(it->second, seconds);
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

// The negative result marks a benchmark without a time, which PrintRatios shows as a dash.
double RatioReporter::SecondsPerIteration(const std::string& name) const {
    auto found = seconds_.find(name);
    return found != seconds_.end() ? found->second : -1.0;
}

void RatioReporter::PrintRatios(const std::vector<Comparison>& comparisons,
                                const std::vector<std::string>& corpora) const {
    std::printf("\nTime ratios, ours / theirs, from this run (target in brackets):\n");
    std::printf("%-14s", "corpus");
    for (const Comparison& comparison : comparisons) {
        std::printf(" %18s", comparison.label);
    }
    std::printf("\n%-14s", "");
    for (const Comparison& comparison : comparisons) {
        char target[32];
        // A strict target of 0.5 prints as "(< 0.5)", a loose one as "(<= 0.5)".
        std::snprintf(target, sizeof target, "(%s %.1f)",
                      comparison.strict ? "<" : "<=", comparison.target);
        std::printf(" %18s", target);
    }
    std::printf("\n");
    for (const std::string& corpus : corpora) {
        std::printf("%-14s", corpus.c_str());
        for (const Comparison& comparison : comparisons) {
            double ours = SecondsPerIteration(std::string(comparison.ours) + "/" + corpus);
            double theirs = SecondsPerIteration(std::string(comparison.theirs) + "/" + corpus);
            // Covers a missing time as well as one of zero, which also keeps the division below
            // from dividing by zero.
            if (ours <= 0 || theirs <= 0) {
                std::printf(" %18s", "-");
                continue;
            }
            double ratio = ours / theirs;
            // With 1 s against 2 s the ratio is 0.50: a target of 0.5 is met when loose and a MISS
            // when strict. The comparison uses the full ratio, not the two decimals printed.
            bool met = comparison.strict ? ratio < comparison.target : ratio <= comparison.target;
            char cell[32];
            std::snprintf(cell, sizeof cell, "%.2f %s", ratio, met ? "ok" : "MISS");
            std::printf(" %18s", cell);
        }
        std::printf("\n");
    }
}

}  // namespace Ostrel::Bench
