/*
 * Converts between BindingProperty values, JSON text and the HostValue records of the boundary.
 * Both record conversions use a local HostValueResult to collect an error, whose text is copied
 * into a std::string before the result is freed.
 */
#include "host/internal/value_text.h"

#include "binding/bridge/host_value_conversion.h"
#include "binding/codecs/json_writer.h"

namespace Ostrel::Host::Internal {

std::string ValueText(const BindingProperty& value) {
    return value.IsEmpty() ? "empty" : ToJson(value, nullptr, nullptr);
}

std::string Quoted(const std::string& text) {
    BindingProperty value;
    // Wrapping the text in a value leaves the quotes and escapes to the JSON writer.
    value.SetString(text);
    return ToJson(value, nullptr, nullptr);
}

bool ReadHostValue(const HostValue& record, BindingProperty& out, std::string& error) {
    HostValueResult result{};
    bool ok = FromHostValue(result, out, record, "payload");
    if (!ok) {
        error = result.error != nullptr ? result.error : "unreadable value";
        // Drops whatever a failed conversion may have put into out.
        out.Destroy();
    }
    FreeHostValueResult(result);
    return ok;
}

bool MakeHostValue(const BindingProperty& value, HostValue& out, std::string& error) {
    HostValueResult result{};
    bool ok = ToHostValue(result, out, value, nullptr);
    if (!ok) {
        error = result.error != nullptr ? result.error : "out of memory";
    }
    FreeHostValueResult(result);
    return ok;
}

}  // namespace Ostrel::Host::Internal
