/*
 * Loads the benchmark inputs and derives the other formats from the JSON, so that the codecs are
 * compared on the same content. Two environment variables choose the folder and the subset, and
 * LoadCorpora stops at the first corpus it cannot read, parse or convert.
 */
#include "bench/internal/corpus.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench/internal/message_pack_writer.h"
#include "bench/internal/yaml_emitter.h"

namespace Ostrel::Bench {
namespace {

constexpr const char* kCorpusNames[] = {"canada", "citm_catalog", "twitter"};

// Reads in binary mode so the bytes, and the error offsets reported later, match the file. An
// empty file still returns true and is then refused by the JSON parse.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    out = text.str();
    return true;
}

bool Wanted(const char* name) {
    const char* list = std::getenv("KIV_BENCH_CORPORA");
    if (list == nullptr || *list == '\0') {
        return true;
    }
    // Commas around both the list and the name make the search match whole entries:
    // "canada,twitter" becomes ",canada,twitter,", which contains ",twitter,". A space after a
    // comma would prevent the match.
    std::string names = std::string(",") + list + ",";
    return names.find(std::string(",") + name + ",") != std::string::npos;
}

}  // namespace

std::string CorpusFolder() {
    const char* folder = std::getenv("KIV_BENCH_DATA");
    // A variable that is set but empty counts as unset.
    return folder != nullptr && *folder != '\0' ? std::string(folder)
                                                : std::string(KIV_BENCH_DATA_DIR);
}

// Appends to out, so corpora loaded before a failure remain in it.
bool LoadCorpora(const std::string& folder, std::vector<Corpus>& out) {
    for (const char* name : kCorpusNames) {
        if (!Wanted(name)) {
            continue;
        }
        Corpus corpus;
        corpus.name = name;
        std::string path = folder + "/" + name + ".json";
        if (!ReadFile(path, corpus.json)) {
            std::fprintf(stderr, "Cannot read the corpus %s (set KIV_BENCH_DATA to its folder).\n",
                         path.c_str());
            return false;
        }
        rapidjson::Document document;
        document.Parse(corpus.json.c_str());
        if (document.HasParseError()) {
            std::fprintf(stderr, "%s: %s at offset %zu.\n", path.c_str(),
                         rapidjson::GetParseError_En(document.GetParseError()),
                         document.GetErrorOffset());
            return false;
        }
        corpus.messagePack = WriteMessagePack(document);
        corpus.yaml = JsonToYaml(corpus.json);
        // An empty string is how a failed conversion shows itself here.
        if (corpus.yaml.empty()) {
            std::fprintf(stderr, "%s: the YAML form could not be written.\n", path.c_str());
            return false;
        }
        out.push_back(std::move(corpus));
    }
    return true;
}

}  // namespace Ostrel::Bench
