#pragma once

// A table of paths with their targets, each measured in time (the run's best times) and in
// instructions (counts of one iteration under callgrind, taken by scripts/bench-instructions.sh
// and handed in by name), with the figures they were set against.

#include <map>
#include <string>
#include <vector>

#include "bench/internal/isolated_runner.h"

namespace Ostrel::Bench {

// Instruction counts by benchmark name.
using InstructionCounts = std::map<std::string, double>;

// One figure of a path: a benchmark's own (divided by `per`, as per entry), or the ratio of two
// such figures when `theirs` is set; met when it is at most `target` (no target: 0).
struct TargetFigure {
    const char* ours = nullptr;  // null: the path is not measured this way
    double per = 1;
    const char* theirs = nullptr;
    double theirsPer = 1;
    double target = 0;
};

struct TargetRow {
    const char* path;
    const char* before;  // the figures the targets were set against, as given with them
    TargetFigure time;
    TargetFigure instructions;
};

// Reads "<benchmark name> <count>" lines; false when the file cannot be read.
[[nodiscard]] bool ReadInstructionCounts(const std::string& path, InstructionCounts& counts);

// One line per row: its figures before, its targets, its figures now, each marked ok or MISS.
void PrintTargetTable(const char* title, const std::vector<TargetRow>& rows,
                      const RunResults& results, const InstructionCounts& counts);

}  // namespace Ostrel::Bench
