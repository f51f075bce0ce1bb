/*
 * Times our codecs against library baselines on the same corpus and names the pairs the ratio
 * table compares. The constructor registers one set of benchmarks per corpus: readers work
 * straight from the corpus text or bytes, while writers and copies start from a CorpusFixture that
 * a preparation callback fills and a release callback empties. The registered lambdas hold raw
 * pointers to the corpus and the fixture, so both must stay in place until the runs end.
 * Comparisons repeats the registered name prefixes, which ties the two lists together.
 */
#include "bench/codec_benchmarks.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <yaml.h>

#include <algorithm>
#include <msgpack.hpp>
#include <string>
#include <vector>

#include "bench/internal/timed_benchmark.h"
#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "binding/codecs/message_pack_reader.h"
#include "binding/codecs/yaml_reader.h"
#include "binding/value/binding_allocator.h"
#include "binding/value/binding_property.h"

namespace Ostrel::Bench {

// Each part is built by the preparation of the first benchmark that needs it, in the process
// that runs that benchmark.
struct CorpusFixture {
    // Borrowed from the vector given to CodecBenchmarks; both preparations dereference it, so it
    // is set before anything is registered.
    const Corpus* corpus = nullptr;
    BindingProperty tree;
    rapidjson::Document document;
    // Output sizes of the two ToJson forms, zero until PrepareTree has run. The writers'
    // throughput is computed from them.
    size_t compactBytes = 0;
    size_t prettyBytes = 0;
    bool hasTree = false;
    bool hasDocument = false;

    // Parses once and returns at once on later calls until Release clears the flag. The sizes are
    // taken with the same separators the ToJson benchmarks pass, null and a newline, so they match
    // what those benchmarks write.
    void PrepareTree() {
        if (!hasTree) {
            tree = std::move(ParseJson(corpus->json).value);
            compactBytes = ToJson(tree, nullptr, nullptr).size();
            prettyBytes = ToJson(tree, nullptr, "\n").size();
            hasTree = true;
        }
    }
    // Serves both kinds of preparation, so it empties the tree and the document whichever was
    // built, and clears both flags so that the next preparation builds again.
    void Release() {
        tree = BindingProperty();
        // The root value must be reset before the allocator is cleared, because its members and
        // strings live in the allocator's memory.
        document.SetNull();
        document.GetAllocator().Clear();
        hasTree = false;
        hasDocument = false;
    }
    void PrepareDocument() {
        if (!hasDocument) {
            document.Parse(corpus->json.c_str());
            hasDocument = true;
        }
    }
};

namespace {

// The result is local to the loop body, so the time covers destroying the parsed tree as well as
// building it. Throughput counts bytes of JSON input.
void ParseJsonOurs(benchmark::State& state, const Corpus& corpus) {
    for (auto _ : state) {
        BindingResult result = ParseJson(corpus.json);
        if (!result.IsOk()) {
            // SkipWithError marks the run as failed but does not leave the loop body, hence the
            // break.
            state.SkipWithError(result.GetErrorMessage().c_str());
            break;
        }
        benchmark::DoNotOptimize(result.value.GetType());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.json.size()));
}

void ParseJsonRapidJson(benchmark::State& state, const Corpus& corpus) {
    for (auto _ : state) {
        // A new Document on each pass keeps its allocator's setup and teardown inside the timing,
        // as the tree's are in ParseJsonOurs.
        rapidjson::Document document;
        document.Parse(corpus.json.c_str());
        if (document.HasParseError()) {
            state.SkipWithError("RapidJSON refused the corpus");
            break;
        }
        benchmark::DoNotOptimize(document.GetType());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.json.size()));
}

// Takes the output size from the caller instead of summing it in the loop. A null separator gives
// the compact form and a newline the pretty one.
void ToJsonOurs(benchmark::State& state, const CorpusFixture& fixture, const char* separator,
                size_t bytes) {
    for (auto _ : state) {
        std::string text = ToJson(fixture.tree, nullptr, separator);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

template <typename Writer>
void WriteJsonRapidJson(benchmark::State& state, const CorpusFixture& fixture) {
    // Holds the size written by the last pass; the document does not change between passes, so one
    // pass stands for the rest.
    size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        // The writer keeps a reference to the buffer, so the buffer is declared first and
        // destroyed last.
        Writer writer(buffer);
        fixture.document.Accept(writer);
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void ReadMessagePackOurs(benchmark::State& state, const Corpus& corpus) {
    // ReadMessagePack takes a 32-bit length, so a corpus must stay below 4 GiB.
    const auto size = static_cast<uint32_t>(corpus.messagePack.size());
    for (auto _ : state) {
        uint32_t consumed = 0;
        BindingResult result = ReadMessagePack(consumed, corpus.messagePack.data(), size);
        // Success alone is not enough: a reader could stop after a valid prefix, and the
        // throughput below assumes that the whole input was read.
        if (!result.IsOk() || consumed != size) {
            state.SkipWithError("ReadMessagePack refused the corpus");
            break;
        }
        benchmark::DoNotOptimize(result.value.GetType());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void UnpackMsgpack(benchmark::State& state, const Corpus& corpus) {
    const char* data = reinterpret_cast<const char*>(corpus.messagePack.data());
    for (auto _ : state) {
        // msgpack-c reports malformed input by throwing, so there is no status to test. The handle
        // owns the unpacked objects, and freeing them is part of the pass.
        msgpack::object_handle handle = msgpack::unpack(data, corpus.messagePack.size());
        benchmark::DoNotOptimize(handle.get().type);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.messagePack.size()));
}

void ParseYamlOurs(benchmark::State& state, const Corpus& corpus) {
    for (auto _ : state) {
        BindingResult result = ParseYaml(corpus.yaml);
        if (!result.IsOk()) {
            state.SkipWithError(result.GetErrorMessage().c_str());
            break;
        }
        benchmark::DoNotOptimize(result.value.GetType());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.yaml.size()));
}

// libyaml's parser alone: every event read and dropped, nothing built.
void ReadYamlEvents(benchmark::State& state, const Corpus& corpus) {
    const auto* data = reinterpret_cast<const unsigned char*>(corpus.yaml.data());
    for (auto _ : state) {
        yaml_parser_t parser;
        yaml_parser_initialize(&parser);
        // With the encoding given, libyaml does not have to detect it from the start of the input.
        yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
        yaml_parser_set_input_string(&parser, data, corpus.yaml.size());
        bool ended = false;
        while (!ended) {
            yaml_event_t event;
            if (!yaml_parser_parse(&parser, &event)) {
                break;
            }
            // The type is read before the delete, which clears the event.
            ended = event.type == YAML_STREAM_END_EVENT;
            yaml_event_delete(&event);
        }
        // Reached after a parse error as well as at the end of the stream, so the parser's buffers
        // are freed before the run is skipped.
        yaml_parser_delete(&parser);
        if (!ended) {
            state.SkipWithError("libyaml refused the corpus");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.yaml.size()));
}

void CopyAndDestroy(benchmark::State& state, const CorpusFixture& fixture) {
    for (auto _ : state) {
        BindingProperty copy(fixture.tree);
        benchmark::DoNotOptimize(copy.GetType());
    }
    // A copy has no text of its own, so the rate is expressed in bytes of the JSON the tree came
    // from.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.corpus->json.size()));
}

// The same copy with the copy's allocator taking its blocks from the general heap.
void CopyAndDestroyOnHeap(benchmark::State& state, const CorpusFixture& fixture) {
    // The switch is static and would affect later benchmarks in the process, so it is turned back
    // after the run; CopyAndDestroy has no early return that could bypass that.
    BindingAllocator::SetHeapBlocksForNewAllocators(true);
    CopyAndDestroy(state, fixture);
    BindingAllocator::SetHeapBlocksForNewAllocators(false);
}

}  // namespace

CodecBenchmarks::CodecBenchmarks(const std::vector<Corpus>& corpora) {
    for (const Corpus& corpus : corpora) {
        auto fixture = std::make_unique<CorpusFixture>();
        // Points at an element of the caller's vector, so that vector must not reallocate while
        // the benchmarks can still run.
        fixture->corpus = &corpus;
        // Stays valid after the push_back below, since moving the unique_ptr does not move the
        // fixture it owns.
        CorpusFixture* f = fixture.get();
        const Corpus* c = &corpus;
        // Completes the benchmark names: the corpus "canada" gives "ParseJson/canada".
        const std::string row = "/" + corpus.name;
        using State = benchmark::State;
        using CompactWriter = rapidjson::Writer<rapidjson::StringBuffer>;
        using PrettyWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;
        const BenchmarkFixture tree{[f] { f->PrepareTree(); }, [f] { f->Release(); }};
        const BenchmarkFixture document{[f] { f->PrepareDocument(); }, [f] { f->Release(); }};

        RegisterTimed("ParseJson" + row, {}, [c](State& s) { ParseJsonOurs(s, *c); });
        RegisterTimed("RapidJsonParse" + row, {}, [c](State& s) { ParseJsonRapidJson(s, *c); });
        // The lambda reads compactBytes when the benchmark runs; captured by value here, it would
        // still be zero.
        RegisterTimed("ToJsonCompact" + row, tree,
                      [f](State& s) { ToJsonOurs(s, *f, nullptr, f->compactBytes); });
        RegisterTimed("RapidJsonWriter" + row, document,
                      [f](State& s) { WriteJsonRapidJson<CompactWriter>(s, *f); });
        RegisterTimed("ToJsonPretty" + row, tree,
                      [f](State& s) { ToJsonOurs(s, *f, "\n", f->prettyBytes); });
        RegisterTimed("RapidJsonPrettyWriter" + row, document,
                      [f](State& s) { WriteJsonRapidJson<PrettyWriter>(s, *f); });
        RegisterTimed("ReadMessagePack" + row, {}, [c](State& s) { ReadMessagePackOurs(s, *c); });
        RegisterTimed("MsgpackUnpack" + row, {}, [c](State& s) { UnpackMsgpack(s, *c); });
        RegisterTimed("ParseYaml" + row, {}, [c](State& s) { ParseYamlOurs(s, *c); });
        RegisterTimed("LibyamlEvents" + row, {}, [c](State& s) { ReadYamlEvents(s, *c); });
        RegisterTimed("CopyDestroy" + row, tree, [f](State& s) { CopyAndDestroy(s, *f); });
        RegisterTimed("CopyDestroyHeap" + row, tree,
                      [f](State& s) { CopyAndDestroyOnHeap(s, *f); });
        fixtures_.push_back(std::move(fixture));
    }
}

// Defined here because the header only declares CorpusFixture, and unique_ptr needs the complete
// type to delete it.
CodecBenchmarks::~CodecBenchmarks() = default;

std::vector<Comparison> CodecBenchmarks::Comparisons() {
    // The second and third strings are the names registered above without the corpus suffix, so
    // renaming a benchmark means changing it in both places.
    return {
        {"ParseJson / RapidJSON", "ParseJson", "RapidJsonParse", 1.5, false},
        {"ToJson compact / RapidJSON", "ToJsonCompact", "RapidJsonWriter", 1.3, false},
        {"ToJson pretty / RapidJSON", "ToJsonPretty", "RapidJsonPrettyWriter", 1.3, false},
        {"ReadMessagePack / msgpack-c", "ReadMessagePack", "MsgpackUnpack", 1.0, false},
        {"ParseYaml / libyaml events", "ParseYaml", "LibyamlEvents", 1.3, false},
        {"copy+destroy / on the heap", "CopyDestroy", "CopyDestroyHeap", 1.0, true},
    };
}

}  // namespace Ostrel::Bench
