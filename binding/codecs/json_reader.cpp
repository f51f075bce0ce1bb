#include "binding/codecs/json_reader.h"

#include <rapidjson/error/en.h>

#include <cstring>
#include <memory>

#include "binding/codecs/internal/json_insitu_stream.h"
#include "binding/codecs/internal/json_value_builder.h"
#include "common/format.h"
#include "common/memory.h"

namespace Ostrel {
namespace {

// The reader counts a number's fraction digits and its exponent in int: a number of some 200
// million characters could overflow them. Longer numbers are refused, which only a text at least
// that long can hold, so shorter texts are not searched for them.
constexpr size_t kMaxNumberLength = size_t{1} << 24;

bool IsNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The offset of the first run of number characters outside strings longer than the limit, or
// the length when there is none.
size_t FindOverlongNumber(const char* text, size_t length) {
    size_t run = 0;
    bool inString = false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        inString = c == '"';
        run = IsNumberCharacter(c) ? run + 1 : 0;
        if (run > kMaxNumberLength) {
            return i + 1 - run;
        }
    }
    return length;
}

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

BindingResult ReaderError(const char* message, size_t offset) {
    return BindingResult::Error(
        Format("Error: %s at offset %u.", message, static_cast<unsigned int>(offset)));
}

// The copy of the text, its terminating zero and the scans' padding, then the text cache's
// entries, aligned for them. Sizes are counted in 64 bits, so a text near the 32-bit limit cannot
// wrap them.
struct TextBlock {
    uint64_t cacheOffset;
    uint32_t cacheEntries;
    uint64_t size;
};

TextBlock LayOutTextBlock(size_t length) {
    using Entry = Internal::JsonTextCache::Entry;
    constexpr uint64_t kAlign = alignof(Entry);
    const uint64_t tail = uint64_t{length} + 1 + Internal::kJsonScanPadding;
    const uint64_t cacheOffset = (tail + kAlign - 1) / kAlign * kAlign;
    const uint32_t entries = Internal::JsonTextCache::EntriesFor(length);
    return TextBlock{cacheOffset, entries, cacheOffset + uint64_t{entries} * sizeof(Entry)};
}

struct MemoryRelease {
    void operator()(char* block) const { MemFree(block); }
};

}  // namespace

BindingResult ParseJson(const char* text, ZeroByteGuard* guard) {
    const char* start = text != nullptr ? text : "";
    const char* first = start;
    while (Internal::IsJsonWhiteSpace(*first)) {
        ++first;
    }
    if (*first == '\0') {
        return BindingResult();
    }
    const size_t length = std::strlen(start);
    if (length > kMaxNumberLength) {
        const size_t overlong = FindOverlongNumber(start, length);
        if (overlong != length) {
            return ReaderError(rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig),
                               overlong);
        }
    }

    // The reader works in a copy it may write to: strings are unescaped in place and numbers
    // come as their text, so neither goes through the reader's stack. The whole text is copied,
    // so offsets count the leading white space; the zeros after it let the scans read words.
    // The builder's text cache shares the block.
    const TextBlock layout = LayOutTextBlock(length);
    std::unique_ptr<char, MemoryRelease> copy(
        layout.size <= UINT32_MAX ? static_cast<char*>(MemAlloc(static_cast<uint32_t>(layout.size)))
                                  : nullptr);
    if (copy == nullptr) {
        return ReaderError("Not enough memory for the text.", 0);
    }
    std::memcpy(copy.get(), start, length);
    std::memset(copy.get() + length, 0, layout.size - length);
    Internal::JsonInsituStream stream(copy.get());
    Internal::JsonValueBuilder builder(
        guard, reinterpret_cast<Internal::JsonTextCache::Entry*>(copy.get() + layout.cacheOffset),
        layout.cacheEntries);
    Internal::JsonSaxReader reader;
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, builder);
    if (parsed.IsError()) {
        const char* message =
            parsed.Code() == rapidjson::kParseErrorTermination && !builder.failure().empty()
                ? builder.failure().c_str()
                : rapidjson::GetParseError_En(Classify(parsed.Code(), start, parsed.Offset()));
        return ReaderError(message, parsed.Offset());
    }
    return BindingResult(std::move(builder.Finish()));
}

BindingResult ParseJson(const std::string& text, ZeroByteGuard* guard) {
    return ParseJson(text.c_str(), guard);
}

}  // namespace Ostrel
