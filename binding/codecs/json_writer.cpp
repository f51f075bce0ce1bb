#include "binding/codecs/json_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "binding/codecs/internal/json_text_buffer.h"
#include "binding/codecs/internal/json_text_writer.h"
#include "binding/types/binding_registry.h"
#include "binding/value/binding_property_walk.h"
#include "binding/value/binding_value_visitor.h"
#include "common/base64.h"
#include "common/strings.h"

namespace Ostrel {

namespace {

using Internal::JsonCompactWriter;
using Internal::JsonPrettyWriter;
using Internal::JsonTextBuffer;

constexpr size_t kInitialCapacity = 256;

// Feeds the walk of a value to one of RapidJSON's writers, which add the commas, colons and,
// for the pretty writer, the line breaks and indentation. Being final, it lets the walk call
// it without the table.
template <typename Writer>
class JsonWriterVisitor final : public BindingValueVisitor {
public:
    explicit JsonWriterVisitor(const BindingRegistry* registry)
        : buffer_(kInitialCapacity), writer_(buffer_), registry_(registry) {
        if constexpr (std::is_same_v<Writer, JsonPrettyWriter>) {
            writer_.SetIndent(' ', 4);
        }
    }

    bool Null() override { return writer_.Null(); }
    bool Bool(uint8_t value) override { return writer_.Bool(value != 0); }
    // RapidJSON's 32-bit formatting gives the same digits as its 64-bit one in fewer steps.
    bool Int64(int64_t value) override {
        if (value >= INT32_MIN && value <= INT32_MAX) {
            return writer_.Int(static_cast<int32_t>(value));
        }
        return writer_.Int64(value);
    }
    bool Uint64(uint64_t value) override {
        if (value <= UINT32_MAX) {
            return writer_.Uint(static_cast<uint32_t>(value));
        }
        return writer_.Uint64(value);
    }

    // The writer refuses NaN and the infinities only after it has written the separator before
    // them, which would leave invalid text; null keeps the document whole.
    bool Double(double value) override {
        if (!std::isfinite(value)) [[unlikely]] {
            return writer_.Null();
        }
        return writer_.Double(value);
    }

    bool String(const InternedString& value) override { return WriteText(value.text); }

    bool Blob(const std::vector<uint8_t>& bytes) override {
        return WriteText(Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }

    bool Enum(const BindingEnumValue& value) override {
        const char* name = registry_ != nullptr
                               ? BindingRegistry::EnumValueName(
                                     value.type, static_cast<uint32_t>(value.value), registry_)
                               : nullptr;
        if (name == nullptr) {
            return Int64(value.value);
        }
        return writer_.String(name, StringLength(std::strlen(name)));
    }

    bool StartArray(uint32_t) override { return writer_.StartArray(); }
    bool BeginElement(uint32_t) override { return true; }
    bool EndElement(uint32_t) override { return true; }
    bool EndArray() override { return writer_.EndArray(); }
    bool StartObject(uint32_t) override { return writer_.StartObject(); }
    bool Key(const InternedString& key) override {
        return writer_.Key(key.text.data(), StringLength(key.text.size()));
    }
    bool EndMember(const InternedString&) override { return true; }
    bool EndObject() override { return writer_.EndObject(); }

    [[nodiscard]] std::string Text() const { return buffer_.Text(); }

private:
    bool WriteText(const std::string& text) {
        return writer_.String(text.data(), StringLength(text.size()));
    }
    // A text too long for the writer's reservation is treated as the heap running out.
    static rapidjson::SizeType StringLength(size_t length) {
        if (!Internal::FitsJsonStringReserve(length)) [[unlikely]] {
            std::abort();
        }
        return static_cast<rapidjson::SizeType>(length);
    }

    JsonTextBuffer buffer_;
    Writer writer_;
    const BindingRegistry* registry_;
};

template <typename Writer>
std::string Write(const BindingProperty& value, const BindingRegistry* registry) {
    JsonWriterVisitor<Writer> visitor(registry);
    (void)value.AcceptFinal(visitor);
    return visitor.Text();
}

}  // namespace

std::string ToJson(const BindingProperty& value, const BindingRegistry* registry,
                   const char* lineSeparator) {
    if (value.IsEmpty()) {
        return std::string();
    }
    if (lineSeparator == nullptr || *lineSeparator == '\0') {
        return Write<JsonCompactWriter>(value, registry);
    }
    std::string text = Write<JsonPrettyWriter>(value, registry);
    if (std::strcmp(lineSeparator, "\n") != 0) {
        text = ReplaceAll(text, "\n", lineSeparator);
    }
    return text;
}

}  // namespace Ostrel
