#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <vector>

namespace Ostrel::Bench {

// The MessagePack form of a JSON document, in the smallest encoding of each item: fixint and
// fixstr where they fit, unsigned integers as uint, negative ones as int, every other number as
// float 64, objects as maps with string keys. The product has no writer of its own; this one only
// derives the benchmark inputs.
std::vector<uint8_t> WriteMessagePack(const rapidjson::Value& value);

}  // namespace Ostrel::Bench
