/*
 * Times the registered benchmarks over several rounds and gathers the CPU times, counters and
 * first error of each under its name. RunBenchmarks shuffles the selection every round and hands
 * each benchmark to RunInChild, or straight to RunHere when isolation is off. RunInChild forks:
 * the child calls RunHere and writes its figures as text lines into a pipe, and the parent reads
 * them to the end, reaps the child and decodes them. EncodeFigures and DecodeFigures share that
 * line format, so they have to change together.
 */
#include "bench/internal/isolated_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>

namespace Ostrel::Bench {
namespace {

// Keeps every run's time and the first error of the benchmark runs it is shown.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& /*context*/) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                // The first error wins. An empty message becomes "failed", since an empty error
                // string means success to everyone who reads the figures.
                if (figures.error.empty()) {
                    figures.error = run.error_message.empty() ? "failed" : run.error_message;
                }
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // The adjusted time is in the run's own unit, so dividing by the multiplier gives
                // seconds: 250 ns / 1e9 = 2.5e-7.
                figures.seconds.push_back(run.GetAdjustedCPUTime() /
                                          benchmark::GetTimeUnitMultiplier(run.time_unit));
                for (const auto& [name, counter] : run.counters) {
                    figures.counters[name] = counter.value;
                }
            }
        }
    }

    RunFigures figures;
};

// Google Benchmark reads its filter as a regular expression, so special characters are escaped and
// the whole is anchored: "Read/a.b" becomes "^Read/a\.b$". Without the anchors "Read/1" would also
// run "Read/10".
std::string ExactPattern(const std::string& name) {
    std::string pattern = "^";
    for (char c : name) {
        if (std::strchr("^$.*+?()[]{}|\\", c) != nullptr) {
            pattern.push_back('\\');
        }
        pattern.push_back(c);
    }
    return pattern + "$";
}

RunFigures RunHere(const TimedBenchmark& timed) {
    if (timed.fixture.prepare) {
        timed.fixture.prepare();
    }
    CollectingReporter reporter;
    // The call returns how many benchmarks matched; zero becomes an error, so that a name unknown
    // to the library does not pass as a run without times.
    if (benchmark::RunSpecifiedBenchmarks(&reporter, ExactPattern(timed.name)) == 0 &&
        reporter.figures.error.empty()) {
        reporter.figures.error = "not registered";
    }
    if (timed.fixture.release) {
        timed.fixture.release();
    }
    return reporter.figures;
}

// A pipe may take only part of the text per write, so the loop goes on from the first unsent byte.
// An error or a write of zero bytes ends it with false.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// The child's report: one line "t <seconds>" per run, "c <value> <name>" per counter and one
// "e <message>" for an error.
std::string EncodeFigures(const RunFigures& figures) {
    std::string text;
    for (double seconds : figures.seconds) {
        char line[64];
        // Seventeen significant digits bring a double back unchanged through strtod.
        std::snprintf(line, sizeof line, "t %.17g\n", seconds);
        text += line;
    }
    for (const auto& [name, value] : figures.counters) {
        char line[64];
        std::snprintf(line, sizeof line, "c %.17g ", value);
        // The name is appended outside the fixed buffer, so its length has no limit there, and it
        // stands last so that it may contain spaces.
        text += line + name + "\n";
    }
    if (!figures.error.empty()) {
        std::string message = figures.error;
        // A newline ends a record, so one inside the message would cut it short.
        std::replace(message.begin(), message.end(), '\n', ' ');
        text += "e " + message + "\n";
    }
    return text;
}

// Adds to the figures whatever lines arrived. Text cut off without a final newline still yields
// its last line, and lines with an unknown prefix are skipped.
void DecodeFigures(const std::string& text, RunFigures& figures) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        if (line.rfind("t ", 0) == 0) {
            figures.seconds.push_back(std::strtod(line.c_str() + 2, nullptr));
        } else if (line.rfind("c ", 0) == 0) {
            char* rest = nullptr;
            const double value = std::strtod(line.c_str() + 2, &rest);
            // strtod stops at the space after the number: "c 12.5 heap" gives 12.5 and leaves rest
            // at " heap", so the name starts one further on.
            if (rest != nullptr && *rest == ' ') {
                figures.counters[rest + 1] = value;
            }
        } else if (line.rfind("e ", 0) == 0 && figures.error.empty()) {
            figures.error = line.substr(2);
        }
        start = end + 1;
    }
}

RunFigures RunInChild(const TimedBenchmark& timed) {
    RunFigures figures;
    int fds[2];
    if (pipe(fds) != 0) {
        figures.error = "no pipe";
        return figures;
    }
    // Whatever this process still buffers would otherwise be written again by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        figures.error = "no fork";
        return figures;
    }
    if (child == 0) {
        close(fds[0]);
        const bool sent = WriteAll(fds[1], EncodeFigures(RunHere(timed)));
        close(fds[1]);
        // A normal exit, so that the leak checker of a sanitizer build looks at the run too.
        std::exit(sent ? 0 : 1);
    }
    // The parent has to drop its own write end, or read would never report the end of the pipe.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    // Reading comes before waitpid: a child whose report exceeds the pipe's capacity blocks in
    // write until someone reads, and waiting first would leave both stuck.
    while ((count = read(fds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(count));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    DecodeFigures(text, figures);
    // The exit status is judged after decoding, so a crash or a nonzero exit replaces an error the
    // child reported, while times already received stay.
    if (WIFSIGNALED(status)) {
        figures.error = "ended by signal " + std::to_string(WTERMSIG(status));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        figures.error = "exited with status " + std::to_string(WEXITSTATUS(status));
    }
    return figures;
}

}  // namespace

double RunFigures::Best() const {
    return seconds.empty() ? -1.0 : *std::min_element(seconds.begin(), seconds.end());
}

double RunFigures::Median() const {
    if (seconds.empty()) {
        return -1.0;
    }
    // Sorts a copy and leaves the runs in their order. For 3, 1, 2, 10 the middle index is 2 and
    // the result (2 + 3) / 2 = 2.5.
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

std::vector<const TimedBenchmark*> SelectBenchmarks() {
    std::string filter = benchmark::GetBenchmarkFilter();
    bool negate = false;
    // The minus is the library's negation sign and no part of the expression, so it is removed
    // before the regex is built. A lone "-" negates "all" and selects nothing.
    if (!filter.empty() && filter[0] == '-') {
        negate = true;
        filter.erase(0, 1);
    }
    const bool all = filter.empty() || filter == "all";
    const std::regex pattern(all ? std::string(".") : filter, std::regex::extended);
    std::vector<const TimedBenchmark*> selected;
    for (const TimedBenchmark& timed : TimedBenchmarks()) {
        const bool matches = all || std::regex_search(timed.name, pattern);
        if (matches != negate) {
            // The result points at the elements of the list instead of copying them, so that list
            // has to stay in place while the selection is used.
            selected.push_back(&timed);
        }
    }
    return selected;
}

RunResults RunBenchmarks(const std::vector<const TimedBenchmark*>& selected,
                         const RunOptions& options) {
    RunResults results;
    std::vector<const TimedBenchmark*> order = selected;
    // One generator serves all rounds: each round continues its sequence, and the same seed
    // repeats the same orders.
    std::mt19937 random(options.seed);
    for (int round = 1; round <= options.rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        std::fprintf(stderr, "round %d of %d: %zu benchmarks\n", round, options.rounds,
                     order.size());
        for (const TimedBenchmark* timed : order) {
            RunFigures run = options.isolate ? RunInChild(*timed) : RunHere(*timed);
            // The lookup creates the entry even when the run fails, so a failed benchmark still
            // appears in the results. Times accumulate over the rounds, while counters are
            // overwritten.
            RunFigures& figures = results[timed->name];
            figures.seconds.insert(figures.seconds.end(), run.seconds.begin(), run.seconds.end());
            for (const auto& [name, value] : run.counters) {
                figures.counters[name] = value;
            }
            if (figures.error.empty() && !run.error.empty()) {
                figures.error = run.error;
                std::fprintf(stderr, "%s: %s\n", timed->name.c_str(), run.error.c_str());
            }
        }
    }
    return results;
}

}  // namespace Ostrel::Bench
