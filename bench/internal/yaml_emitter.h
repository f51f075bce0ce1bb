#pragma once

#include <string>

namespace Ostrel::Bench {

// The YAML form of a JSON text, written by libyaml's emitter in block style: numbers exactly as
// the JSON spelled them, plain strings where no reader would take them for a null, a bool or a
// number, quoted ones otherwise. The product has no YAML writer; this only derives the
// benchmark inputs. Empty when the JSON text does not parse.
std::string JsonToYaml(const std::string& json);

}  // namespace Ostrel::Bench
