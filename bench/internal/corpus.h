#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::Bench {

// One benchmark input in every format, all holding the same content.
struct Corpus {
    std::string name;  // the file name without ".json"
    std::string json;
    std::vector<uint8_t> messagePack;
    std::string yaml;
};

// The folder of the corpora: $KIV_BENCH_DATA when set, else the one the build was configured
// with (the shared folder beside the repository).
std::string CorpusFolder();

// Reads canada.json, citm_catalog.json and twitter.json from the folder (only those named in
// $KIV_BENCH_CORPORA, a comma-separated list, when it is set; "none" names none) and derives their
// MessagePack and YAML forms. False, with a message on stderr, when a file is missing or broken.
bool LoadCorpora(const std::string& folder, std::vector<Corpus>& out);

}  // namespace Ostrel::Bench
