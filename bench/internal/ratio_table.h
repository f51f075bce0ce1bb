#pragma once

// The printed results of a run: every benchmark's times, and tables of time ratios between
// benchmarks measured in the same run.

#include <string>
#include <vector>

#include "bench/internal/isolated_runner.h"

namespace Ostrel::Bench {

// One row of a ratio table: our benchmark against another, both named "<name>/<column>".
struct Comparison {
    const char* label;
    const char* ours;
    const char* theirs;
    double target;  // 0 or less: reported without a target
    bool strict;    // the ratio must stay below the target rather than reach at most it
};

struct RatioTable {
    const char* title;
    std::vector<Comparison> comparisons;
    std::vector<std::string> columns;  // the corpora, or the cases
};

// A time as the tables print it: ns, us or ms with a few digits; "-" when negative.
[[nodiscard]] std::string FormatSeconds(double seconds);

// The best time of a benchmark whose runs succeeded, else -1.
[[nodiscard]] double BestTime(const RunResults& results, const std::string& name);

// Per benchmark: the best and the median time of its runs, their count, and any error.
void PrintRunResults(const RunResults& results);

// Ratios of the best times, ours over theirs; "-" where either did not run. Nothing is printed
// when no cell of the table has both.
void PrintRatioTable(const RunResults& results, const RatioTable& table);

// The benchmarks whose runs failed.
[[nodiscard]] int CountFailures(const RunResults& results);

}  // namespace Ostrel::Bench
