/*
 * Converts JSON to YAML as a stream: RapidJSON's reader calls a handler method for each token,
 * which becomes a libyaml event whose text the emitter appends to the output string, so no tree is
 * built. Begin must run before the parse and End after it, since libyaml expects stream and
 * document events around the content. The handlers return what Emit returns, and false stops the
 * reader, so an emitter failure ends the conversion as a syntax error does.
 */
#include "bench/internal/yaml_emitter.h"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <yaml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace Ostrel::Bench {
namespace {

// The plain texts a YAML reader resolves to something other than a string.
bool ResolvesAsNonString(std::string_view text) {
    // Spellings are matched exactly, so "Yes" is caught while "yEs" is not.
    static constexpr std::string_view kWords[] = {
        "",      "~",   "null", "Null", "NULL", "true", "True", "TRUE",  "y",
        "Y",     "yes", "Yes",  "YES",  "on",   "On",   "ON",   "false", "False",
        "FALSE", "n",   "N",    "no",   "No",   "NO",   "off",  "Off",   "OFF"};
    for (std::string_view word : kWords) {
        if (text == word) {
            return true;
        }
    }
    // strtod needs a terminated string, which a string_view does not promise.
    std::string copy(text);
    char* end = nullptr;
    std::strtod(copy.c_str(), &end);
    // A number only if strtod used the whole text: "1.5" does, while "1.5.2" stops at the second
    // point. Forms that strtod knows, such as "inf" and "0x10", count too.
    return end != copy.c_str() && *end == '\0';
}

// libyaml hands over its buffer in pieces; data is the string given to the constructor, and
// returning 1 reports success.
int AppendOutput(void* data, unsigned char* buffer, size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
}

// Changes only the pointer type. libyaml copies the text into the event, so the reader's buffer
// need not outlive the call.
yaml_char_t* YamlText(const char* text) {
    return reinterpret_cast<yaml_char_t*>(const_cast<char*>(text));
}

class YamlEventWriter : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, YamlEventWriter> {
public:
    explicit YamlEventWriter(std::string& out) {
        yaml_emitter_initialize(&emitter_);
        // The emitter keeps this pointer, so the string must outlive the writer.
        yaml_emitter_set_output(&emitter_, AppendOutput, &out);
        // Text beyond ASCII is written as it is, not as escapes.
        yaml_emitter_set_unicode(&emitter_, 1);
        // A negative width turns line folding off, so long strings stay on one line.
        yaml_emitter_set_width(&emitter_, -1);
    }
    ~YamlEventWriter() { yaml_emitter_delete(&emitter_); }
    YamlEventWriter(const YamlEventWriter&) = delete;
    YamlEventWriter& operator=(const YamlEventWriter&) = delete;

    bool Begin() {
        yaml_event_t event;
        yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
        if (!Emit(event)) {
            return false;
        }
        // The final 0 makes the document start explicit, which writes the "---" marker.
        yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 0);
        return Emit(event);
    }
    bool End() {
        yaml_event_t event;
        yaml_document_end_event_initialize(&event, 1);
        if (!Emit(event)) {
            return false;
        }
        yaml_stream_end_event_initialize(&event);
        return Emit(event);
    }

    bool Null() { return Plain("null", 4); }
    bool Bool(bool value) { return value ? Plain("true", 4) : Plain("false", 5); }
    // Under the numbers-as-strings flag numbers arrive here as text, so 1.0 does not turn into 1.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        return Plain(text, length);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return Scalar(text, length, !ResolvesAsNonString(std::string_view(text, length)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        // Keys are never resolved, so any key may stay plain.
        return Scalar(text, length, true);
    }
    bool StartObject() {
        yaml_event_t event;
        yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_ANY_MAPPING_STYLE);
        return Emit(event);
    }
    bool EndObject(rapidjson::SizeType) {
        yaml_event_t event;
        yaml_mapping_end_event_initialize(&event);
        return Emit(event);
    }
    bool StartArray() {
        yaml_event_t event;
        yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_ANY_SEQUENCE_STYLE);
        return Emit(event);
    }
    bool EndArray(rapidjson::SizeType) {
        yaml_event_t event;
        yaml_sequence_end_event_initialize(&event);
        return Emit(event);
    }

private:
    bool Plain(const char* text, size_t length) {
        yaml_event_t event;
        // The 1 allows the plain form without a tag. This path skips the resolve check, because
        // null, bools and numbers are meant to be read as such.
        yaml_scalar_event_initialize(&event, nullptr, nullptr, YamlText(text),
                                     static_cast<int>(length), 1, 0, YAML_PLAIN_SCALAR_STYLE);
        return Emit(event);
    }
    // plainAllowed false makes the emitter quote the text, so that it still reads as a string.
    bool Scalar(const char* text, size_t length, bool plainAllowed) {
        yaml_event_t event;
        yaml_scalar_event_initialize(&event, nullptr, nullptr, YamlText(text),
                                     static_cast<int>(length), plainAllowed ? 1 : 0, 1,
                                     YAML_ANY_SCALAR_STYLE);
        return Emit(event);
    }
    // yaml_emitter_emit takes over the event whether it succeeds or not, so callers must not
    // delete it.
    bool Emit(yaml_event_t& event) {
        if (!yaml_emitter_emit(&emitter_, &event)) {
            std::fprintf(stderr, "YAML emitter: %s\n",
                         emitter_.problem != nullptr ? emitter_.problem : "error");
            return false;
        }
        return true;
    }

    yaml_emitter_t emitter_;
};

}  // namespace

std::string JsonToYaml(const std::string& json) {
    std::string out;
    {
        // The inner scope destroys the emitter, which points at out, before out is returned.
        YamlEventWriter writer(out);
        rapidjson::Reader reader;
        rapidjson::StringStream input(json.c_str());
        if (!writer.Begin() ||
            reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(input, writer).IsError() ||
            !writer.End()) {
            // Drops the part already written, so a caller never gets a truncated document.
            return std::string();
        }
    }
    return out;
}

}  // namespace Ostrel::Bench
