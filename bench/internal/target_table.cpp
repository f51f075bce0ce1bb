/*
 * Turns target rows and two sets of measurements, best times and instruction counts, into a
 * printed table. For each row PrintTargetTable builds a target cell and a now cell, each with the
 * time part first and the instruction part second. Both parts go through the same helpers, which
 * choose the source and the number format by Kind. A figure of zero or less means there is no
 * measurement, so it gets no verdict.
 */
#include "bench/internal/target_table.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/internal/ratio_table.h"

namespace Ostrel::Bench {
namespace {

enum class Kind { Time, Instructions };

// One decimal, in millions from 1e6 up and in thousands below: 78e6 gives "78.0M", 173500 gives
// "173.5k".
std::string FormatCount(double count) {
    char text[32];
    if (count >= 1e6) {
        std::snprintf(text, sizeof text, "%.1fM", count / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.1fk", count / 1e3);
    }
    return text;
}

// A figure of one benchmark, -1 when it was not measured.
double FigureOf(Kind kind, const char* name, double per, const RunResults& results,
                const InstructionCounts& counts) {
    if (kind == Kind::Time) {
        const double best = BestTime(results, name);
        return best > 0 ? best / per : -1.0;
    }
    auto found = counts.find(name);
    return found != counts.end() && found->second > 0 ? found->second / per : -1.0;
}

std::string FormatFigure(Kind kind, bool ratio, double figure) {
    if (ratio) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2fx", figure);
        return text;
    }
    return kind == Kind::Time ? FormatSeconds(figure) : FormatCount(figure);
}

std::string TargetText(Kind kind, const TargetFigure& figure) {
    if (figure.ours == nullptr) {
        return "-";
    }
    // Without a target the row still shows its measurement, but NowText adds no verdict.
    if (figure.target <= 0) {
        return "report";
    }
    return "<= " + FormatFigure(kind, figure.theirs != nullptr, figure.target);
}

std::string NowText(Kind kind, const TargetFigure& figure, const RunResults& results,
                    const InstructionCounts& counts) {
    if (figure.ours == nullptr) {
        return "-";
    }
    double value = FigureOf(kind, figure.ours, figure.per, results, counts);
    if (value > 0 && figure.theirs != nullptr) {
        // Each side is divided by its own per first: 8.8 s over 1e5 entries is 88 us, 55 ms over
        // 1e3 is 55 us, so the ratio is 1.60x. If either side is missing, the whole figure is.
        const double theirs = FigureOf(kind, figure.theirs, figure.theirsPer, results, counts);
        value = theirs > 0 ? value / theirs : -1.0;
    }
    if (value <= 0) {
        return "not measured";
    }
    std::string text = FormatFigure(kind, figure.theirs != nullptr, value);
    if (figure.target > 0) {
        // The unrounded value is compared, so 1.304 against a target of 1.3 prints "1.30x MISS".
        text += value <= figure.target ? " ok" : " MISS";
    }
    return text;
}

}  // namespace

bool ReadInstructionCounts(const std::string& path, InstructionCounts& counts) {
    std::ifstream file(path);
    if (!file) {
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name;
        double count = 0;
        // Lines without a name and a number are skipped; a repeated name keeps its last count.
        if (fields >> name >> count) {
            counts[name] = count;
        }
    }
    return true;
}

void PrintTargetTable(const char* title, const std::vector<TargetRow>& rows,
                      const RunResults& results, const InstructionCounts& counts) {
    std::printf("\n%s\n", title);
    std::printf("%-54s %-24s %-22s %s\n", "path", "before", "target (time; instr.)",
                "now (time; instructions)");
    for (const TargetRow& row : rows) {
        const std::string target = TargetText(Kind::Time, row.time) + "; " +
                                   TargetText(Kind::Instructions, row.instructions);
        const std::string now = NowText(Kind::Time, row.time, results, counts) + "; " +
                                NowText(Kind::Instructions, row.instructions, results, counts);
        std::printf("%-54s %-24s %-22s %s\n", row.path, row.before, target.c_str(), now.c_str());
    }
}

}  // namespace Ostrel::Bench
