/*
 * Measures the heap used to parse each corpus in four ways and prints one line per corpus.
 * MeasureTreeMemory passes each parse to MeasureHeap as a lambda and stores the figures in a row;
 * PrintTreeMemory only formats those rows, so it can run later.
 */
#include "bench/tree_memory.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/message_pack_reader.h"
#include "binding/codecs/yaml_reader.h"

namespace Ostrel::Bench {
namespace {

// Used only in the table heading, where 65536 / 1024 prints as 64.
constexpr uint64_t kRegionBytes = 64 * 1024;

void PrintCell(const HeapFigures& figures) {
    char cell[64];
    // Adding 1023 rounds up to whole kilobytes: 1 byte shows as 1K and 1025 bytes as 2K, while 0
    // stays 0K.
    std::snprintf(cell, sizeof cell, "%" PRIu64 "K/%" PRIu64 "K/%u",
                  (figures.peakBytes + 1023) / 1024, (figures.retainedBytes + 1023) / 1024,
                  figures.regions);
    std::printf(" %20s", cell);
}

}  // namespace

std::vector<TreeMemory> MeasureTreeMemory(const std::vector<Corpus>& corpora) {
    std::vector<TreeMemory> rows;
    for (const Corpus& corpus : corpora) {
        TreeMemory row;
        row.corpus = corpus.name;
        // The lambdas return what they parsed instead of dropping it, so the result still exists
        // when they finish.
        row.json = MeasureHeap([&] { return ParseJson(corpus.json); });
        row.messagePack = MeasureHeap([&] {
            // Required by the reader's signature; its value is not used here.
            uint32_t consumed = 0;
            return ReadMessagePack(consumed, corpus.messagePack.data(),
                                   static_cast<uint32_t>(corpus.messagePack.size()));
        });
        row.yaml = MeasureHeap([&] { return ParseYaml(corpus.yaml); });
        row.document = MeasureHeap([&] {
            auto document = std::make_unique<CountedDocument>();
            document->Parse(corpus.json.c_str());
            return document;
        });
        rows.push_back(row);
    }
    return rows;
}

void PrintTreeMemory(const std::vector<TreeMemory>& rows) {
    std::printf(
        "\nTree memory: counted heap peak while parsing / heap still held by the result / pool "
        "regions held (%" PRIu64 " KB each, outside the heap):\n",
        kRegionBytes / 1024);
    std::printf("%-14s %20s %20s %20s %20s\n", "corpus", "ParseJson", "ReadMessagePack",
                "ParseYaml", "RapidJSON Document");
    for (const TreeMemory& row : rows) {
        std::printf("%-14s", row.corpus.c_str());
        // These calls must keep the order of the headings above.
        PrintCell(row.json);
        PrintCell(row.messagePack);
        PrintCell(row.yaml);
        PrintCell(row.document);
        std::printf("\n");
    }
}

}  // namespace Ostrel::Bench
