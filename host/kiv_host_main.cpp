// kiv-host: loads a plugin library into the simulated host, runs a scenario against it, prints
// the transcript (one line per crossing of the boundary) and a verdict. Given a tour
// (host/scenario_tour.h), it runs each of its scenarios in a host of its own and ends with one
// verdict line per scenario.
//
//   kiv-host [--plugin PATH] [--plugin-dir DIR]... [--json FILE] [--width N] SCENARIO|TOUR
//   kiv-host --help
//
// Exit status: 0 when every expectation held, 1 when one failed, 2 when a scenario could not
// be run (a bad file, a missing library, a bad command line). --json writes the report of a
// scenario, or a list of the reports of a tour's scenarios; a scenario that could not be run
// is reported too ("passed": false, its "ERROR" verdict), so no earlier report stays behind.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "host/scenario.h"
#include "host/scenario_tour.h"
#include "host/world_file.h"
#include "platform/process.h"

namespace {

using namespace Ostrel;
using namespace Ostrel::Host;

constexpr const char kUsage[] =
    "usage: kiv-host [--plugin PATH] [--plugin-dir DIR]... [--json FILE] [--width N] "
    "SCENARIO|TOUR\n";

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
        "Exit status: 0 when every expectation held, 1 when one failed, 2 when a scenario could\n"
        "not be run.\n",
        stdout);
    return 0;
}

bool TakesValue(const std::string& option) {
    return option == "--plugin" || option == "--plugin-dir" || option == "--json" ||
           option == "--width";
}

// The transcript is null when no host was made.
BindingProperty Report(const std::string& name, bool passed, const std::string& verdict,
                       const std::vector<std::string>& failures, const Transcript* transcript) {
    BindingProperty report;
    report["scenario"].SetString(name);
    report["passed"].SetBool(passed ? 1 : 0);
    report["verdict"].SetString(verdict);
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
    return Report(path, false, "ERROR " + message, {message}, transcript);
}

bool WriteJson(const std::string& path, const BindingProperty& report) {
    std::ofstream out(path, std::ios::binary);
    out << ToJson(report, nullptr, "\n") << '\n';
    return out.good();
}

// Runs one scenario and prints its transcript, its failures and its verdict. Returns that
// scenario's exit status; the verdict and the report are always set.
int RunOne(const std::string& scenario, const ScenarioOptions& options, size_t width,
           std::string& verdict, BindingProperty& report) {
    ScenarioRunner runner;
    MaybeType<Failure, ScenarioResult> run = runner.Run(scenario, options);
    if (runner.Host() != nullptr) {
        runner.Host()->GetTranscript().Print(std::cout, width);
    }
    if (run.IsFailure()) {
        report = ErrorReport(scenario, run.GetFailure().Message(),
                             runner.Host() != nullptr ? &runner.Host()->GetTranscript() : nullptr);
        verdict = report["verdict"].GetString();
        std::cout << verdict << '\n';
        return 2;
    }
    const ScenarioResult& result = run.Value();
    for (const std::string& failure : result.failures) {
        std::cout << "  failed: " << failure << '\n';
    }
    verdict = result.Verdict();
    std::cout << verdict << '\n';
    report = Report(result.name, result.Passed(), verdict, result.failures,
                    &runner.Host()->GetTranscript());
    return result.Passed() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ScenarioOptions options;
    std::string scenario;
    std::string jsonPath;
    size_t width = 160;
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
            auto [stop, error] = std::from_chars(text, end, width);
            if (error != std::errc() || stop != end || width == 0) {
                return Usage("--width needs a whole number above 0, not \"" + std::string(text) +
                             "\"");
            }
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

    MaybeType<Failure, std::optional<Tour>> tour = ReadTour(scenario);
    if (tour.IsFailure()) {
        std::cout << "ERROR " << tour.GetFailure().Message() << '\n';
        if (!jsonPath.empty() &&
            !WriteJson(jsonPath, ErrorReport(scenario, tour.GetFailure().Message(), nullptr))) {
            std::fprintf(stderr, "kiv-host: couldn't write %s\n", jsonPath.c_str());
        }
        return 2;
    }
    std::vector<std::string> scenarios = {scenario};
    if (tour.Value().has_value()) {
        scenarios = tour.Value()->scenarios;
    }
    int status = 0;
    std::vector<std::string> verdicts;
    BindingProperty reports;
    reports.MakeCollection();
    for (const std::string& path : scenarios) {
        if (tour.Value().has_value()) {
            std::cout << "=== " << path << '\n';
        }
        std::string verdict;
        BindingProperty report;
        const int ran = RunOne(path, options, width, verdict, report);
        status = std::max(status, ran);
        verdicts.push_back(verdict);
        reports.AppendElement() = std::move(report);
    }
    if (tour.Value().has_value()) {
        std::cout << "=== tour: " << tour.Value()->name << '\n';
        for (const std::string& verdict : verdicts) {
            std::cout << verdict << '\n';
        }
    }
    if (!jsonPath.empty()) {
        const BindingProperty& written = tour.Value().has_value() ? reports : reports.GetElement(0);
        if (!WriteJson(jsonPath, written)) {
            std::fprintf(stderr, "kiv-host: couldn't write %s\n", jsonPath.c_str());
            return 2;
        }
    }
    return status;
}
