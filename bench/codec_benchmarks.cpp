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

#include "binding/binding_allocator.h"
#include "binding/binding_property.h"
#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "binding/codecs/message_pack_reader.h"
#include "binding/codecs/yaml_reader.h"

namespace Ostrel::Bench {

struct CorpusFixture {
    const Corpus* corpus = nullptr;
    BindingProperty tree;
    rapidjson::Document document;
    size_t compactBytes = 0;
    size_t prettyBytes = 0;
};

namespace {

void ParseJsonOurs(benchmark::State& state, const Corpus& corpus) {
    for (auto _ : state) {
        BindingResult result = ParseJson(corpus.json);
        if (!result.IsOk()) {
            state.SkipWithError(result.GetErrorMessage().c_str());
            break;
        }
        benchmark::DoNotOptimize(result.value.GetType());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.json.size()));
}

void ParseJsonRapidJson(benchmark::State& state, const Corpus& corpus) {
    for (auto _ : state) {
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
    size_t bytes = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        Writer writer(buffer);
        fixture.document.Accept(writer);
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void ReadMessagePackOurs(benchmark::State& state, const Corpus& corpus) {
    const auto size = static_cast<uint32_t>(corpus.messagePack.size());
    for (auto _ : state) {
        uint32_t consumed = 0;
        BindingResult result = ReadMessagePack(consumed, corpus.messagePack.data(), size);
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
        yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
        yaml_parser_set_input_string(&parser, data, corpus.yaml.size());
        bool ended = false;
        while (!ended) {
            yaml_event_t event;
            if (!yaml_parser_parse(&parser, &event)) {
                break;
            }
            ended = event.type == YAML_STREAM_END_EVENT;
            yaml_event_delete(&event);
        }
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixture.corpus->json.size()));
}

// The same copy with the copy's allocator taking its blocks from the general heap.
void CopyAndDestroyOnHeap(benchmark::State& state, const CorpusFixture& fixture) {
    BindingAllocator::SetHeapBlocksForNewAllocators(true);
    CopyAndDestroy(state, fixture);
    BindingAllocator::SetHeapBlocksForNewAllocators(false);
}

template <typename Body>
void Register(const char* name, const Corpus& corpus, Body body) {
    std::string full = std::string(name) + "/" + corpus.name;
    benchmark::RegisterBenchmark(full.c_str(), body)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", [](const std::vector<double>& times) {
            return *std::min_element(times.begin(), times.end());
        });
}

}  // namespace

CodecBenchmarks::CodecBenchmarks(const std::vector<Corpus>& corpora) {
    for (const Corpus& corpus : corpora) {
        auto fixture = std::make_unique<CorpusFixture>();
        fixture->corpus = &corpus;
        fixture->document.Parse(corpus.json.c_str());
        BindingResult parsed = ParseJson(corpus.json);
        fixture->tree = std::move(parsed.value);
        fixture->compactBytes = ToJson(fixture->tree, nullptr, nullptr).size();
        fixture->prettyBytes = ToJson(fixture->tree, nullptr, "\n").size();
        const CorpusFixture* f = fixture.get();
        const Corpus* c = &corpus;
        using State = benchmark::State;
        using CompactWriter = rapidjson::Writer<rapidjson::StringBuffer>;
        using PrettyWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

        Register("ParseJson", corpus, [c](State& s) { ParseJsonOurs(s, *c); });
        Register("RapidJsonParse", corpus, [c](State& s) { ParseJsonRapidJson(s, *c); });
        Register("ToJsonCompact", corpus,
                 [f](State& s) { ToJsonOurs(s, *f, nullptr, f->compactBytes); });
        Register("RapidJsonWriter", corpus,
                 [f](State& s) { WriteJsonRapidJson<CompactWriter>(s, *f); });
        Register("ToJsonPretty", corpus,
                 [f](State& s) { ToJsonOurs(s, *f, "\n", f->prettyBytes); });
        Register("RapidJsonPrettyWriter", corpus,
                 [f](State& s) { WriteJsonRapidJson<PrettyWriter>(s, *f); });
        Register("ReadMessagePack", corpus, [c](State& s) { ReadMessagePackOurs(s, *c); });
        Register("MsgpackUnpack", corpus, [c](State& s) { UnpackMsgpack(s, *c); });
        Register("ParseYaml", corpus, [c](State& s) { ParseYamlOurs(s, *c); });
        Register("LibyamlEvents", corpus, [c](State& s) { ReadYamlEvents(s, *c); });
        Register("CopyDestroy", corpus, [f](State& s) { CopyAndDestroy(s, *f); });
        Register("CopyDestroyHeap", corpus, [f](State& s) { CopyAndDestroyOnHeap(s, *f); });
        fixtures_.push_back(std::move(fixture));
    }
}

CodecBenchmarks::~CodecBenchmarks() = default;

const std::vector<Comparison>& CodecBenchmarks::Comparisons() {
    static const std::vector<Comparison> comparisons = {
        {"ParseJson", "ParseJson", "RapidJsonParse", 1.5, false},
        {"ToJson compact", "ToJsonCompact", "RapidJsonWriter", 1.3, false},
        {"ToJson pretty", "ToJsonPretty", "RapidJsonPrettyWriter", 1.3, false},
        {"ReadMessagePack", "ReadMessagePack", "MsgpackUnpack", 1.0, false},
        {"ParseYaml", "ParseYaml", "LibyamlEvents", 1.3, false},
        {"copy+destroy", "CopyDestroy", "CopyDestroyHeap", 1.0, true},
    };
    return comparisons;
}

}  // namespace Ostrel::Bench
