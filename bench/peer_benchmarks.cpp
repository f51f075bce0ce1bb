/*
 * Times other libraries on the corpora: parsing JSON, MessagePack and YAML, writing JSON, and
 * copying a tree. The constructor registers one set of benchmarks per corpus, with lambdas that
 * hold plain pointers to the corpus and to its PeerFixture. Benchmarks that need input built
 * beforehand get a prepare step that fills the fixture and a release step that empties it; the
 * others read the corpus directly. Each loop reports its throughput through SetBytes, and those
 * that parse stop with an error when the library refuses the input.
 */
#include "bench/peer_benchmarks.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>
#include <yaml-cpp/yaml.h>

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bench/internal/timed_benchmark.h"

namespace Ostrel::Bench {

// Built by the preparation of the first benchmark that needs each part.
struct PeerFixture {
    // Not owned; set by the PeerBenchmarks constructor before any preparation can run.
    const Corpus* corpus = nullptr;
    std::optional<nlohmann::json> tree;
    size_t dumpBytes = 0;
    std::optional<simdjson::padded_string> padded;
    simdjson::dom::parser parser;

    void PrepareTree() {
        if (!tree) {
            tree = nlohmann::json::parse(corpus->json);
            // Measured once here, so that the timed dump knows its output size without counting it
            // in the loop.
            dumpBytes = tree->dump().size();
        }
    }
    // Drops every part, whichever benchmark asked for it, so the next one has to run its own
    // preparation again. Assigning a fresh parser is what gives back the buffers the old one had
    // grown.
    void Release() {
        tree.reset();
        padded.reset();
        parser = simdjson::dom::parser();
    }
    // The parser keeps its buffers from one document to the next, as simdjson is used; the
    // first parse sizes them outside the timed loop.
    void PrepareSimdjson() {
        if (!padded) {
            // simdjson reads a little past the end of its input, so the text is copied into a
            // string with the padding it requires.
            padded.emplace(corpus->json);
            (void)parser.parse(*padded);
        }
    }
};

namespace {

using State = benchmark::State;

// Total bytes over all iterations, from which Google Benchmark derives the rate. Called after the
// loop, when the iteration count is final.
void SetBytes(State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void NlohmannParse(State& state, const Corpus& corpus) {
    for (auto _ : state) {
        // No callback, and exceptions off: a refusal comes back as a discarded value, tested
        // below. The tree dies at the end of each iteration, so its destruction is timed too.
        nlohmann::json tree = nlohmann::json::parse(corpus.json, nullptr, false);
        if (tree.is_discarded()) {
            state.SkipWithError("nlohmann::json refused the corpus");
            break;
        }
        benchmark::DoNotOptimize(tree.type());
    }
    SetBytes(state, corpus.json.size());
}

void NlohmannFromMsgpack(State& state, const Corpus& corpus) {
    for (auto _ : state) {
        // The first flag makes the reader refuse bytes left over after the value; the second turns
        // exceptions off, as in NlohmannParse.
        nlohmann::json tree = nlohmann::json::from_msgpack(corpus.messagePack, true, false);
        if (tree.is_discarded()) {
            state.SkipWithError("nlohmann::json refused the MessagePack corpus");
            break;
        }
        benchmark::DoNotOptimize(tree.type());
    }
    SetBytes(state, corpus.messagePack.size());
}

void NlohmannDump(State& state, const PeerFixture& fixture) {
    for (auto _ : state) {
        // The tree must have been built by PrepareTree; dereferencing an empty optional is
        // undefined.
        std::string text = fixture.tree->dump();
        benchmark::DoNotOptimize(text.data());
    }
    SetBytes(state, fixture.dumpBytes);
}

void NlohmannCopyDestroy(State& state, const PeerFixture& fixture) {
    for (auto _ : state) {
        // Parentheses matter: with braces nlohmann::json may take the tree as an initializer list
        // and build a one-element array around it.
        nlohmann::json copy(*fixture.tree);
        benchmark::DoNotOptimize(copy.type());
    }
    // The rate is given against the JSON text the tree came from, not the memory copied.
    SetBytes(state, fixture.corpus->json.size());
}

void RapidJsonParseFull(State& state, const Corpus& corpus) {
    for (auto _ : state) {
        rapidjson::Document document;
        // Parses a null-terminated text without changing it. The Document is new in each
        // iteration, so no allocator memory carries over from the previous one.
        document.Parse<rapidjson::kParseFullPrecisionFlag>(corpus.json.c_str());
        if (document.HasParseError()) {
            state.SkipWithError("RapidJSON refused the corpus");
            break;
        }
        benchmark::DoNotOptimize(document.GetType());
    }
    SetBytes(state, corpus.json.size());
}

void SimdjsonParse(State& state, PeerFixture& fixture) {
    for (auto _ : state) {
        simdjson::dom::element root;
        // root points into the parser's own buffers and is valid only until its next parse, so it
        // stays inside the iteration.
        if (fixture.parser.parse(*fixture.padded).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson refused the corpus");
            break;
        }
        benchmark::DoNotOptimize(root.type());
    }
    SetBytes(state, fixture.corpus->json.size());
}

void YamlCppLoad(State& state, const Corpus& corpus) {
    for (auto _ : state) {
        try {
            YAML::Node root = YAML::Load(corpus.yaml);
            benchmark::DoNotOptimize(root.Type());
        } catch (const std::exception& error) {
            // yaml-cpp reports bad input by throwing; the catch sits inside the loop so that the
            // error ends this benchmark alone.
            state.SkipWithError(error.what());
            break;
        }
    }
    SetBytes(state, corpus.yaml.size());
}

}  // namespace

PeerBenchmarks::PeerBenchmarks(const std::vector<Corpus>& corpora) {
    for (const Corpus& corpus : corpora) {
        auto fixture = std::make_unique<PeerFixture>();
        // The address of the vector's element is kept, so corpora must be neither resized nor
        // moved from while the benchmarks can run.
        fixture->corpus = &corpus;
        PeerFixture* f = fixture.get();
        const Corpus* c = &corpus;
        const std::string row = "/" + corpus.name;
        // Shared by the dump and the copy benchmarks; PrepareTree builds nothing when the tree is
        // already there.
        const BenchmarkFixture tree{[f] { f->PrepareTree(); }, [f] { f->Release(); }};

        RegisterTimed("NlohmannParse" + row, {}, [c](State& s) { NlohmannParse(s, *c); });
        RegisterTimed("NlohmannFromMsgpack" + row, {},
                      [c](State& s) { NlohmannFromMsgpack(s, *c); });
        RegisterTimed("NlohmannDump" + row, tree, [f](State& s) { NlohmannDump(s, *f); });
        RegisterTimed("NlohmannCopyDestroy" + row, tree,
                      [f](State& s) { NlohmannCopyDestroy(s, *f); });
        RegisterTimed("RapidJsonParseFull" + row, {}, [c](State& s) { RapidJsonParseFull(s, *c); });
        RegisterTimed("SimdjsonParse" + row, {[f] { f->PrepareSimdjson(); }, [f] { f->Release(); }},
                      [f](State& s) { SimdjsonParse(s, *f); });
        RegisterTimed("YamlCppLoad" + row, {}, [c](State& s) { YamlCppLoad(s, *c); });
        // Moving the unique_ptr leaves the fixture where it is on the heap, so the pointers
        // captured above stay good.
        fixtures_.push_back(std::move(fixture));
    }
}

// Defined here because unique_ptr needs the complete PeerFixture to delete it, and the header only
// declares it.
PeerBenchmarks::~PeerBenchmarks() = default;

// Names are benchmark families without the "/corpus" part, so renaming one in RegisterTimed means
// renaming it here. The number is the target ratio, ours over the peer's: 0.5 asks for half the
// peer's time.
std::vector<Comparison> PeerBenchmarks::Comparisons() {
    return {
        {"ParseJson / nlohmann parse", "ParseJson", "NlohmannParse", 0.5, false},
        {"ParseJson / RapidJSON full prec.", "ParseJson", "RapidJsonParseFull", 1.3, false},
        {"ParseJson / RapidJSON default", "ParseJson", "RapidJsonParse", 1.5, false},
        {"ParseJson / simdjson DOM", "ParseJson", "SimdjsonParse", 0, false},
        {"ReadMessagePack / nlohmann", "ReadMessagePack", "NlohmannFromMsgpack", 0.5, false},
        {"ParseYaml / yaml-cpp Load", "ParseYaml", "YamlCppLoad", 0.25, false},
        {"ToJson compact / nlohmann dump", "ToJsonCompact", "NlohmannDump", 0.45, false},
        {"copy+destroy / nlohmann copy", "CopyDestroy", "NlohmannCopyDestroy", 0.7, false},
    };
}

}  // namespace Ostrel::Bench
