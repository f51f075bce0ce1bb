/*
 * Parses arbitrary bytes as YAML text and puts the result through the shared checks, JSON round
 * trip included.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "binding/codecs/yaml_reader.h"
#include "fuzz/internal/check_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Ostrel::Fuzz::CheckRead(
        Ostrel::ParseYaml(std::string(reinterpret_cast<const char*>(data), size)));
    return 0;
}
