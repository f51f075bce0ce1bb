#include "binding/codecs/json_reader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "binding/codecs/internal/json_value_builder.h"
#include "common/format.h"
#include "common/rapidjson_allocator.h"

namespace Ostrel {
namespace {

bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The reader reports a raw control character inside a string as an invalid escape, at the
// character itself; a real invalid escape is reported at its backslash.
rapidjson::ParseErrorCode Classify(rapidjson::ParseErrorCode code, const char* text,
                                   size_t offset) {
    auto c = static_cast<unsigned char>(text[offset]);
    if (code == rapidjson::kParseErrorStringEscapeInvalid && c != 0 && c < 0x20) {
        return rapidjson::kParseErrorStringInvalidEncoding;
    }
    return code;
}

}  // namespace

BindingResult ParseJson(const char* text) {
    const char* start = text != nullptr ? text : "";
    const char* first = start;
    while (IsJsonWhiteSpace(*first)) {
        ++first;
    }
    if (*first == '\0') {
        return BindingResult();
    }

    // The whole text goes to the reader, so its offsets count the leading white space.
    rapidjson::GenericStringStream<rapidjson::UTF8<>> stream(start);
    Internal::JsonValueBuilder builder;
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, RapidJsonMemoryAllocator> reader;
    rapidjson::ParseResult parsed = reader.Parse<rapidjson::kParseDefaultFlags>(stream, builder);
    if (parsed.IsError()) {
        const char* message =
            parsed.Code() == rapidjson::kParseErrorTermination && !builder.failure().empty()
                ? builder.failure().c_str()
                : rapidjson::GetParseError_En(Classify(parsed.Code(), start, parsed.Offset()));
        return BindingResult::Error(
            Format("Error: %s at offset %u.", message, static_cast<unsigned int>(parsed.Offset())));
    }
    return BindingResult(std::move(builder.root()));
}

BindingResult ParseJson(const std::string& text) { return ParseJson(text.c_str()); }

}  // namespace Ostrel
