// kiv-host: loads a plugin library into the simulated host, runs a scenario against it, prints
// the transcript (one line per crossing of the boundary) and a verdict.
//
//   kiv-host [--plugin PATH] [--plugin-dir DIR]... [--json FILE] [--width N] SCENARIO
//
// Exit status: 0 when every expectation held, 1 when one failed, 2 when the scenario could not
// be run (a bad file, a missing library, a bad command line).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "host/scenario.h"
#include "host/world_file.h"
#include "platform/process.h"

namespace {

using namespace Ostrel;
using namespace Ostrel::Host;

int Usage(const char* message) {
    std::fprintf(stderr,
                 "kiv-host: %s\nusage: kiv-host [--plugin PATH] [--plugin-dir DIR]... "
                 "[--json FILE] [--width N] SCENARIO\n",
                 message);
    return 2;
}

bool WriteJson(const std::string& path, const ScenarioResult& result,
               const Transcript& transcript) {
    BindingProperty report;
    report["scenario"].SetString(result.name);
    report["passed"].SetBool(result.Passed() ? 1 : 0);
    report["verdict"].SetString(result.Verdict());
    BindingProperty& failures = report["failures"];
    failures.MakeCollection();
    for (const std::string& failure : result.failures) {
        failures.AppendElement().SetString(failure);
    }
    BindingResult entries = ParseJson(transcript.ToJson());
    report["transcript"] = entries.value;
    std::ofstream out(path, std::ios::binary);
    out << ToJson(report, nullptr, "\n") << '\n';
    return out.good();
}

}  // namespace

int main(int argc, char** argv) {
    ScenarioOptions options;
    std::string scenario;
    std::string jsonPath;
    size_t width = 160;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--plugin" && hasValue) {
            options.pluginPath = argv[++i];
        } else if (argument == "--plugin-dir" && hasValue) {
            options.pluginDirectories.push_back(argv[++i]);
        } else if (argument == "--json" && hasValue) {
            jsonPath = argv[++i];
        } else if (argument == "--width" && hasValue) {
            width = static_cast<size_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (!argument.empty() && argument[0] == '-') {
            return Usage(("unknown option " + argument).c_str());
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

    ScenarioRunner runner;
    MaybeType<Failure, ScenarioResult> run = runner.Run(scenario, options);
    if (runner.Host() != nullptr) {
        runner.Host()->GetTranscript().Print(std::cout, width);
    }
    if (run.IsFailure()) {
        std::cout << "ERROR " << run.GetFailure().Message() << '\n';
        return 2;
    }
    const ScenarioResult& result = run.Value();
    for (const std::string& failure : result.failures) {
        std::cout << "  failed: " << failure << '\n';
    }
    std::cout << result.Verdict() << '\n';
    if (!jsonPath.empty() && !WriteJson(jsonPath, result, runner.Host()->GetTranscript())) {
        std::fprintf(stderr, "kiv-host: couldn't write %s\n", jsonPath.c_str());
        return 2;
    }
    return result.Passed() ? 0 : 1;
}
