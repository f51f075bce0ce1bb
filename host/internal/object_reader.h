#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "binding/value/binding_property.h"

namespace Ostrel::Host::Internal {

// Reads the members of one JSON object of a world or scenario file. Getters answer a default
// on a missing member; a member of the wrong kind, or one the reader was never asked for, is
// the reader's error, the first one kept, naming where it stands.
class ObjectReader {
public:
    ObjectReader(const BindingProperty& value, std::string where);

    [[nodiscard]] bool Has(const char* name) const;
    // The member, or the empty value; marks the name as known.
    const BindingProperty& Get(const char* name);
    std::string String(const char* name, const std::string& fallback = {});
    uint64_t Unsigned(const char* name, uint64_t fallback = 0);
    // As Unsigned, for members the host keeps in 32 bits: a larger number is refused, not cut.
    uint32_t Unsigned32(const char* name, uint32_t fallback = 0);
    bool Bool(const char* name, bool fallback = false);
    // For members whose value is checked by the caller.
    void Fail(const std::string& message);

    // The first error, including members nobody asked for; "" when all is well.
    [[nodiscard]] std::string Error();
    [[nodiscard]] const std::string& Where() const { return where_; }

private:
    const BindingProperty& value_;
    std::string where_;
    std::set<std::string> known_;
    std::string error_;
};

}  // namespace Ostrel::Host::Internal
