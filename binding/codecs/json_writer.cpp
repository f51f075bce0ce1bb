#include "binding/codecs/json_writer.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "binding/binding_registry.h"
#include "binding/binding_value_visitor.h"
#include "binding/codecs/internal/rapidjson_allocator.h"
#include "common/base64.h"
#include "common/strings.h"

namespace Ostrel {

namespace internal {

using JsonBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, RapidJsonMemoryAllocator>;

// The pretty writer indents through PutN, which RapidJSON makes one memset only for its own
// default buffer; found by argument-dependent lookup, this gives our buffer the same.
inline void PutN(JsonBuffer& buffer, char c, size_t count) {
    std::memset(buffer.Push(count), c, count);
}

}  // namespace internal

namespace {

using internal::JsonBuffer;
using CompactWriter = rapidjson::Writer<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                        internal::RapidJsonMemoryAllocator>;
using PrettyWriter = rapidjson::PrettyWriter<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                             internal::RapidJsonMemoryAllocator>;

constexpr size_t kInitialCapacity = 256;

// Feeds the walk of a value to one of RapidJSON's writers, which add the commas, colons and,
// for the pretty writer, the line breaks and indentation.
template <typename Writer>
class JsonWriterVisitor final : public BindingValueVisitor {
public:
    JsonWriterVisitor(Writer& writer, const BindingRegistry* registry)
        : writer_(writer), registry_(registry) {}

    bool Null() override { return writer_.Null(); }
    bool Bool(uint8_t value) override { return writer_.Bool(value != 0); }
    bool Int64(int64_t value) override { return writer_.Int64(value); }
    bool Uint64(uint64_t value) override { return writer_.Uint64(value); }

    // The writer refuses NaN and the infinities only after it has written the separator before
    // them, which would leave invalid text; null keeps the document whole.
    bool Double(double value) override {
        if (!std::isfinite(value)) {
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
        return writer_.String(name, static_cast<rapidjson::SizeType>(std::strlen(name)));
    }

    bool StartArray(uint32_t) override { return writer_.StartArray(); }
    bool BeginElement(uint32_t) override { return true; }
    bool EndElement(uint32_t) override { return true; }
    bool EndArray() override { return writer_.EndArray(); }
    bool StartObject(uint32_t) override { return writer_.StartObject(); }
    bool Key(const InternedString& key) override {
        return writer_.Key(key.text.data(), static_cast<rapidjson::SizeType>(key.text.size()));
    }
    bool EndMember(const InternedString&) override { return true; }
    bool EndObject() override { return writer_.EndObject(); }

private:
    bool WriteText(const std::string& text) {
        return writer_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }

    Writer& writer_;
    const BindingRegistry* registry_;
};

template <typename Writer>
std::string Write(const BindingProperty& value, const BindingRegistry* registry) {
    JsonBuffer buffer(nullptr, kInitialCapacity);
    Writer writer(buffer);
    if constexpr (std::is_same_v<Writer, PrettyWriter>) {
        writer.SetIndent(' ', 4);
    }
    JsonWriterVisitor<Writer> visitor(writer, registry);
    (void)value.Accept(visitor);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::string ToJson(const BindingProperty& value, const BindingRegistry* registry,
                   const char* lineSeparator) {
    if (value.IsEmpty()) {
        return std::string();
    }
    if (lineSeparator == nullptr || *lineSeparator == '\0') {
        return Write<CompactWriter>(value, registry);
    }
    std::string text = Write<PrettyWriter>(value, registry);
    if (std::strcmp(lineSeparator, "\n") != 0) {
        text = ReplaceAll(text, "\n", lineSeparator);
    }
    return text;
}

}  // namespace Ostrel
