#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace Ostrel::Bench {

// One row of the comparison: our benchmark against the baseline, both named "<name>/<corpus>".
struct Comparison {
    const char* label;
    const char* ours;
    const char* theirs;
    double target;
    bool strict;  // the ratio must stay below the target rather than reach at most it
};

// The console output, plus the CPU time per iteration of every run it prints, so that the ratios
// come from the same run as the figures above them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Runs that stopped with an error (a reader refusing its corpus, for one).
    int Failures() const { return failures_; }

    // Seconds per iteration of a benchmark, or a negative number when it did not run.
    double SecondsPerIteration(const std::string& name) const;

    // The table of time ratios, ours over theirs, one row per corpus.
    void PrintRatios(const std::vector<Comparison>& comparisons,
                     const std::vector<std::string>& corpora) const;

private:
    std::map<std::string, double> seconds_;
    int failures_ = 0;
};

}  // namespace Ostrel::Bench
