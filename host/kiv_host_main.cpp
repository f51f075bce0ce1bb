// kiv-host: loads a plugin library into the simulated host, runs a scenario against it, prints
// the transcript (one line per crossing of the boundary) and a verdict. Given a tour
// (host/scenario_tour.h), it runs each of its scenarios in a host of its own and ends with one
// verdict line per scenario.
//
//   kiv-host [--plugin PATH] [--plugin-dir DIR]... [--json FILE] [--width N] [--quiet]
//            [--kinds KIND,...] [--fold] SCENARIO|TOUR
//   kiv-host --help
//
// Exit status: 0 when every expectation held, 1 when one failed, 2 when a scenario could not
// be run (a bad file, a missing library, a bad command line); why it could not goes to stderr.
// A tour's scenarios are all read before the first one runs.
//
// --json writes the report of a scenario:
//   {"scenario": name, "file": path, "passed": bool, "verdict": text, "steps": n,
//    "expectations": n, "failures": [text, ...], "transcript": [crossing, ...]}
// (crossings as Transcript::ToJson writes them), or of a tour:
//   {"tour": name, "passed": bool, "scenarios": n, "passedScenarios": n,
//    "reports": [scenario report, ...]}
// A scenario that could not be run is reported too ("passed": false, its "ERROR" verdict), so no
// earlier report stays behind.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "host/internal/crossing_pattern.h"
#include "host/scenario.h"
#include "host/scenario_tour.h"
#include "host/world_file.h"
#include "platform/process.h"

namespace {

using namespace Ostrel;
using namespace Ostrel::Host;

constexpr const char kUsage[] =
    "usage: kiv-host [--plugin PATH] [--plugin-dir DIR]... [--json FILE] [--width N] [--quiet]\n"
    "                [--kinds KIND,...] [--fold] SCENARIO|TOUR\n";

int Usage(const std::string& message) {
    std::fprintf(stderr, "kiv-host: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int Help() {
    std::fputs(kUsage, stdout);
    std::fputs(
        "Runs a scenario or a tour of scenarios (host/scenario.h, host/scenario_tour.h) against a\n"
        "plugin library in the simulated host, printing the transcript and a verdict.\n"
        "  --plugin PATH     the plugin library, in place of the scenario's \"library\"\n"
        "  --plugin-dir DIR  where a library named by file name alone is looked for (repeatable;\n"
        "                    then beside this program, then beside the scenario)\n"
        "  --json FILE       also write the report, with the transcript, as JSON\n"
        "  --width N         shorten what each transcript line shows to N characters (default "
        "160)\n"
        "  --quiet           print the verdicts and failures only, no transcript\n"
        "  --kinds K,...     print only the crossings of these kinds (PublishEvent,Request,...)\n"
        "  --fold            fold an event published again under the generic OnJsonApiEvent into\n"
        "                    the line of its first publication\n"
        "A transcript line: the virtual time in seconds, #N the plugin's client handle (#0 the "
        "host\n"
        "alone: a note, a peer's publication), [S] the scenario step that ran it, two blanks per\n"
        "wait open in the plugin, the crossing's kind and its text. A tour prints each\n"
        "scenario's transcript and verdict as it runs, then the verdicts again and the total;\n"
        "with --quiet, each verdict once and the total. The --json report: {scenario, passed,\n"
        "verdict, failures, transcript, ...}, or for a tour {tour, passed, scenarios,\n"
        "passedScenarios, reports: [...]} (host/kiv_host_main.cpp).\n"
        "Exit status: 0 when every expectation held, 1 when one failed, 2 when a scenario could\n"
        "not be run.\n",
        stdout);
    return 0;
}

bool TakesValue(const std::string& option) {
    return option == "--plugin" || option == "--plugin-dir" || option == "--json" ||
           option == "--width" || option == "--kinds";
}

struct PrintOptions {
    size_t width = 160;
    bool quiet = false;
    bool fold = false;
    std::set<CrossingKind> kinds;  // empty: every kind
};

// The generic name every resource event is published under a second time.
constexpr const char kGenericEvent[] = "OnJsonApiEvent";

// Whether the crossing repeats the one before under the generic name: a plugin's publication,
// or the host's own ("publish NAME" notes).
bool RepeatsUnderGenericName(const Crossing& crossing, const Crossing& before) {
    if (crossing.kind != before.kind || crossing.detail != before.detail) {
        return false;
    }
    if (crossing.kind == CrossingKind::PublishEvent) {
        return crossing.subject == kGenericEvent && before.subject != kGenericEvent;
    }
    return crossing.kind == CrossingKind::Note &&
           crossing.subject == std::string("publish ") + kGenericEvent &&
           before.subject.rfind("publish ", 0) == 0;
}

void PrintTranscript(const Transcript& transcript, const PrintOptions& print) {
    if (print.quiet) {
        return;
    }
    const std::vector<Crossing> entries = transcript.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const Crossing& crossing = entries[i];
        if (!print.kinds.empty() && print.kinds.count(crossing.kind) == 0) {
            continue;
        }
        std::string line = Transcript::Line(crossing, print.width);
        if (print.fold && i + 1 < entries.size() &&
            RepeatsUnderGenericName(entries[i + 1], crossing)) {
            line += "  (and as " + std::string(kGenericEvent) + ")";
            ++i;
        }
        std::cout << line << '\n';
    }
}

// The transcript is null when no host was made.
BindingProperty Report(const std::string& path, const ScenarioResult& result,
                       const std::string& verdict, const Transcript* transcript) {
    BindingProperty report;
    report["scenario"].SetString(result.name);
    report["file"].SetString(path);
    report["passed"].SetBool(result.Passed() ? 1 : 0);
    report["verdict"].SetString(verdict);
    report["steps"].SetUnsigned(result.steps);
    report["expectations"].SetUnsigned(result.expectations);
    const std::vector<std::string>& failures = result.failures;
    BindingProperty& failed = report["failures"];
    failed.MakeCollection();
    for (const std::string& failure : failures) {
        failed.AppendElement().SetString(failure);
    }
    BindingProperty& entries = report["transcript"];
    entries.MakeCollection();
    if (transcript != nullptr) {
        entries = ParseJson(transcript->ToJson()).value;
    }
    return report;
}

BindingProperty ErrorReport(const std::string& path, const std::string& message,
                            const Transcript* transcript) {
    ScenarioResult result;
    result.name = path;
    result.failures = {message};
    return Report(path, result, "ERROR " + message, transcript);
}

bool WriteJson(const std::string& path, const BindingProperty& report) {
    std::ofstream out(path, std::ios::binary);
    out << ToJson(report, nullptr, "\n") << '\n';
    return out.good();
}

// Runs one scenario and prints its transcript, its failures and its verdict. Returns that
// scenario's exit status; the verdict and the report are always set.
int RunOne(const std::string& scenario, const ScenarioOptions& options, const PrintOptions& print,
           std::string& verdict, BindingProperty& report) {
    ScenarioRunner runner;
    MaybeType<Failure, ScenarioResult> run = runner.Run(scenario, options);
    if (runner.Host() != nullptr) {
        PrintTranscript(runner.Host()->GetTranscript(), print);
    }
    if (run.IsFailure()) {
        report = ErrorReport(scenario, run.GetFailure().Message(),
                             runner.Host() != nullptr ? &runner.Host()->GetTranscript() : nullptr);
        verdict = report["verdict"].GetString();
        std::cout.flush();
        std::cerr << "kiv-host: " << verdict << '\n';
        return 2;
    }
    const ScenarioResult& result = run.Value();
    for (const std::string& failure : result.failures) {
        std::cout << "  failed in " << result.name << ": " << failure << '\n';
    }
    verdict = result.Verdict();
    std::cout << verdict << '\n';
    report = Report(scenario, result, verdict, &runner.Host()->GetTranscript());
    return result.Passed() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ScenarioOptions options;
    std::string scenario;
    std::string jsonPath;
    PrintOptions print;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            return Help();
        }
        if (TakesValue(argument) && i + 1 == argc) {
            return Usage(argument + " needs a value");
        }
        if (argument == "--plugin") {
            options.pluginPath = argv[++i];
        } else if (argument == "--plugin-dir") {
            options.pluginDirectories.push_back(argv[++i]);
        } else if (argument == "--json") {
            jsonPath = argv[++i];
        } else if (argument == "--width") {
            const char* text = argv[++i];
            const char* end = text + std::strlen(text);
            auto [stop, error] = std::from_chars(text, end, print.width);
            if (error != std::errc() || stop != end || print.width == 0) {
                return Usage("--width needs a whole number above 0, not \"" + std::string(text) +
                             "\"");
            }
        } else if (argument == "--kinds") {
            std::string list = argv[++i];
            for (size_t start = 0; start <= list.size();) {
                const size_t comma = std::min(list.find(',', start), list.size());
                const std::string name = list.substr(start, comma - start);
                std::optional<CrossingKind> kind = Host::Internal::CrossingKindFromName(name);
                if (!kind) {
                    return Usage("--kinds: no crossing kind \"" + name + "\"");
                }
                print.kinds.insert(*kind);
                start = comma + 1;
            }
        } else if (argument == "--quiet") {
            print.quiet = true;
        } else if (argument == "--fold") {
            print.fold = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return Usage("unknown option " + argument);
        } else if (scenario.empty()) {
            scenario = argument;
        } else {
            return Usage("one scenario at a time");
        }
    }
    if (scenario.empty()) {
        return Usage("no scenario given");
    }
    // A library named by file name alone is also looked for beside this program.
    char self[4096];
    if (Platform::GetExecutablePath(self, sizeof self) > 0) {
        options.pluginDirectories.push_back(DirectoryOf(self));
    }

    auto cannotRun = [&](const std::string& path, const std::string& message) {
        std::cerr << "kiv-host: ERROR " << message << '\n';
        if (!jsonPath.empty() && !WriteJson(jsonPath, ErrorReport(path, message, nullptr))) {
            std::fprintf(stderr, "kiv-host: couldn't write %s\n", jsonPath.c_str());
        }
        return 2;
    };
    MaybeType<Failure, std::optional<Tour>> tour = ReadTour(scenario);
    if (tour.IsFailure()) {
        return cannotRun(scenario, tour.GetFailure().Message());
    }
    const bool isTour = tour.Value().has_value();
    std::vector<std::string> scenarios = {scenario};
    if (isTour) {
        scenarios = tour.Value()->scenarios;
        // Every scenario of the tour is read first: a mistake in the last stops the first.
        ScenarioOptions check = options;
        check.checkOnly = true;
        for (const std::string& path : scenarios) {
            ScenarioRunner runner;
            MaybeType<Failure, ScenarioResult> read = runner.Run(path, check);
            if (read.IsFailure()) {
                return cannotRun(path, read.GetFailure().Message());
            }
        }
    }
    int status = 0;
    size_t passed = 0;
    std::vector<std::string> verdicts;
    BindingProperty reports;
    reports.MakeCollection();
    for (const std::string& path : scenarios) {
        if (isTour && !print.quiet) {
            std::cout << "=== " << path << '\n';
        }
        std::string verdict;
        BindingProperty report;
        const int ran = RunOne(path, options, print, verdict, report);
        status = std::max(status, ran);
        passed += ran == 0 ? 1 : 0;
        verdicts.push_back(verdict);
        reports.AppendElement() = std::move(report);
    }
    BindingProperty written;
    if (isTour) {
        std::cout << "=== tour: " << tour.Value()->name << '\n';
        // Quiet, the verdicts printed as the scenarios ran stand right above: not twice.
        if (!print.quiet) {
            for (const std::string& verdict : verdicts) {
                std::cout << verdict << '\n';
            }
        }
        std::cout << passed << " of " << scenarios.size() << " scenarios passed\n";
        written["tour"].SetString(tour.Value()->name);
        written["passed"].SetBool(status == 0 ? 1 : 0);
        written["scenarios"].SetUnsigned(scenarios.size());
        written["passedScenarios"].SetUnsigned(passed);
        written["reports"] = std::move(reports);
    } else {
        written.CopyFrom(reports.GetElement(0));
    }
    if (!jsonPath.empty() && !WriteJson(jsonPath, written)) {
        std::fprintf(stderr, "kiv-host: couldn't write %s\n", jsonPath.c_str());
        return 2;
    }
    return status;
}
