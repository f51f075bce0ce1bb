/*
 * Keeps JSON as a tree of values and builds that tree from text. Objects and arrays hold their
 * children in vectors, so adding a child can move its siblings and invalidate references to them.
 * For parsing, RapidJSON's reader sends events to a handler, which keeps a stack of pointers to
 * the open containers and places each new value in the innermost one. Numbers arrive as text and
 * are converted here. Syntax errors, the handler's refusals and running out of memory while
 * reading all leave as one exception type with a byte offset.
 */
#include "common/json_dom.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "common/nesting_limit.h"
#include "common/rapidjson_allocator.h"

namespace Ostrel::Platform {

// Defaulted here rather than in the header, where the vector's element type is still incomplete at
// the class definition.
JsonObject::JsonObject() = default;
JsonObject::JsonObject(const JsonObject& other) = default;
JsonObject::JsonObject(JsonObject&& other) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject& other) = default;
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;
JsonObject::~JsonObject() = default;

// A linear scan; Insert keeps names unique, so the first match is the only one.
const JsonElement* JsonObject::Find(std::string_view name) const {
    for (const JsonMember& member : members_) {
        if (member.name == name) {
            return &member.value;
        }
    }
    return nullptr;
}

JsonElement* JsonObject::Find(std::string_view name) {
    // The cast only takes off the const that as_const added; this object is not const here.
    return const_cast<JsonElement*>(std::as_const(*this).Find(name));
}

// A repeated name keeps its first position and takes the last value: a=1, b=2, a=3 leaves a=3,
// b=2. A new name may reallocate the vector, which invalidates references returned earlier.
JsonElement& JsonObject::Insert(std::string name, JsonElement value) {
    if (JsonElement* existing = Find(name)) {
        *existing = std::move(value);
        return *existing;
    }
    members_.push_back(JsonMember{std::move(name), std::move(value)});
    return members_.back().value;
}

size_t JsonObject::Size() const { return members_.size(); }
bool JsonObject::Empty() const { return members_.empty(); }
const JsonMember* JsonObject::begin() const { return members_.data(); }
const JsonMember* JsonObject::end() const { return members_.data() + members_.size(); }

bool operator==(const JsonObject& left, const JsonObject& right) {
    return left.members_ == right.members_;
}

JsonArray::JsonArray() = default;
JsonArray::JsonArray(const JsonArray& other) = default;
JsonArray::JsonArray(JsonArray&& other) noexcept = default;
JsonArray& JsonArray::operator=(const JsonArray& other) = default;
JsonArray& JsonArray::operator=(JsonArray&& other) noexcept = default;
JsonArray::~JsonArray() = default;

JsonElement& JsonArray::Append(JsonElement value) {
    items_.push_back(std::move(value));
    return items_.back();
}

size_t JsonArray::Size() const { return items_.size(); }
bool JsonArray::Empty() const { return items_.empty(); }
const JsonElement& JsonArray::At(size_t index) const { return items_.at(index); }
JsonElement& JsonArray::At(size_t index) { return items_.at(index); }
const JsonElement* JsonArray::begin() const { return items_.data(); }
const JsonElement* JsonArray::end() const { return items_.data() + items_.size(); }

bool operator==(const JsonArray& left, const JsonArray& right) {
    return left.items_ == right.items_;
}

// Self is deduced with its constness, so one body serves both the const and the mutable accessors.
template <typename T, typename Self>
auto& JsonElement::Get(Self& self) {
    auto* value = std::get_if<T>(&self.value_);
    if (value == nullptr) {
        throw JsonBadCast();
    }
    return *value;
}

const JsonObject& JsonElement::AsObject() const { return Get<JsonObject>(*this); }
JsonObject& JsonElement::AsObject() { return Get<JsonObject>(*this); }
const JsonArray& JsonElement::AsArray() const { return Get<JsonArray>(*this); }
JsonArray& JsonElement::AsArray() { return Get<JsonArray>(*this); }
const std::string& JsonElement::AsString() const { return Get<std::string>(*this); }
std::string& JsonElement::AsString() { return Get<std::string>(*this); }
double JsonElement::AsNumber() const { return Get<double>(*this); }
bool JsonElement::AsBoolean() const { return Get<bool>(*this); }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number that from_chars finds out of range lies above the range rather than below:
// the power of ten of its first significant digit decides, and only its sign matters.
bool AboveDoubleRange(const char* p, const char* end) {
    p += *p == '-' ? 1 : 0;
    // The value is read as 0.d... times ten to this power, d being the first nonzero digit: 123
    // gives 3, 0.001 gives -2.
    int64_t power = 0;
    bool significant = false;
    for (; p != end && IsDigit(*p); ++p) {
        significant = significant || *p != '0';
        power += significant ? 1 : 0;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && IsDigit(*p); ++p) {
            significant = significant || *p != '0';
            power -= significant ? 0 : 1;
        }
    }
    int64_t exponent = 0;
    bool negative = false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        negative = p != end && *p == '-';
        p += p != end && (*p == '-' || *p == '+') ? 1 : 0;
        for (; p != end && IsDigit(*p); ++p) {
            // Stops growing at seven digits, so a very long exponent cannot overflow; the sign of
            // the sum is still right for any text of fewer than a million digits.
            exponent = exponent < 1000000 ? exponent * 10 + (*p - '0') : exponent;
        }
    }
    // For 1e400 this is 1 + 400, above the range; for 0.001e-400 it is -2 - 400, below it.
    return power + (negative ? -exponent : exponent) > 0;
}

// A JSON number token, as the reader checked it, as the nearest double; beyond the range, an
// infinity or a zero of its sign.
double ReadNumber(const char* text, size_t length) {
    double value = 0.0;
    const char* end = text + length;
    const std::from_chars_result read = std::from_chars(text, end, value);
    // from_chars leaves the value unchanged in this case, so it is set by hand: -1e400 becomes
    // minus infinity, -1e-400 becomes -0.0.
    if (read.ec == std::errc::result_out_of_range) {
        const double magnitude =
            AboveDoubleRange(text, end) ? std::numeric_limits<double>::infinity() : 0.0;
        value = *text == '-' ? -magnitude : magnitude;
    }
    return value;
}

// Builds the tree from the reader's events. The reader stops at the first handler that returns
// false; the handler keeps its own message for those stops.
class TreeBuilder {
public:
    TreeBuilder() : root_(JsonObject()) {}

    JsonObject TakeRoot() { return std::move(root_.AsObject()); }
    const std::string& Refusal() const { return refusal_; }

    bool Null() { return Add(JsonElement()); }
    bool Bool(bool value) { return Add(JsonElement(value)); }
    // The parse flags send numbers to RawNumber; the reader's template still needs these typed
    // handlers to compile.
    bool Int(int value) { return Add(JsonElement(static_cast<double>(value))); }
    bool Uint(unsigned value) { return Add(JsonElement(static_cast<double>(value))); }
    bool Int64(int64_t value) { return Add(JsonElement(static_cast<double>(value))); }
    bool Uint64(uint64_t value) { return Add(JsonElement(static_cast<double>(value))); }
    bool Double(double value) { return Add(JsonElement(value)); }
    // The reader's own conversion is not always the nearest double, and with some exponents it
    // overflows: numbers come as their text instead.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        return Add(JsonElement(ReadNumber(text, length)));
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return Add(JsonElement(std::string(text, length)));
    }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        // Held until the value arrives. A container is placed under its key before its own members
        // overwrite this field.
        key_.assign(text, length);
        return true;
    }

    bool StartObject() {
        // An empty stack means the root, which already exists as an object and so is pushed
        // without being placed anywhere.
        if (open_.empty()) {
            open_.push_back(&root_);
            return true;
        }
        return Open(JsonElement(JsonObject()));
    }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return open_.empty() ? RefuseRoot() : Open(JsonElement(JsonArray())); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

private:
    bool Add(JsonElement value) {
        if (open_.empty()) {
            return RefuseRoot();
        }
        Place(std::move(value));
        return true;
    }

    bool Open(JsonElement container) {
        // The root counts as a level, and the check comes before the push, so at most
        // kMaxNestingDepth containers are open.
        if (open_.size() >= kMaxNestingDepth) {
            return Refuse("Nesting exceeds the limit of " + std::to_string(kMaxNestingDepth) +
                          " levels.");
        }
        // The pointer must be to the element as stored in its parent, so placing comes before
        // pushing.
        open_.push_back(&Place(std::move(container)));
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    // Into the innermost open container; its parents are not touched while it is open, so the
    // pointers to them stay valid.
    JsonElement& Place(JsonElement value) {
        JsonElement& parent = *open_.back();
        if (parent.Kind() == JsonKind::kArray) {
            return parent.AsArray().Append(std::move(value));
        }
        // Moving the key out is fine because the reader sends a new Key event before each member's
        // value.
        return parent.AsObject().Insert(std::move(key_), std::move(value));
    }

    bool RefuseRoot() { return Refuse("The root element is not an object."); }

    bool Refuse(std::string message) {
        // Returning false makes the reader stop with kParseErrorTermination, by which
        // ParseJsonObject knows to use this message.
        refusal_ = std::move(message);
        return false;
    }

    JsonElement root_;
    std::vector<JsonElement*> open_;
    std::string key_;
    std::string refusal_;
};

}  // namespace

JsonObject ParseJsonObject(std::string_view text) {
    // The reader counts a number's digits in int, which a number of some 200 million
    // characters would overflow; no document here comes near this.
    constexpr size_t kMaxTextLength = size_t{1} << 24;
    if (text.size() > kMaxTextLength) {
        throw JsonParseError("The text is longer than " + std::to_string(kMaxTextLength) +
                             " bytes. (at offset 0)");
    }
    TreeBuilder builder;
    // Bounded by the size, so the view needs no terminating zero. Declared outside the try block
    // so that the catch can still ask how far reading got.
    rapidjson::MemoryStream stream(text.data(), text.size());
    rapidjson::ParseResult result;
    try {
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, RapidJsonMemoryAllocator>
            reader;
        // The iterative flag keeps the reader's nesting off the call stack.
        result =
            reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(
                stream, builder);
    } catch (const std::bad_alloc&) {
        throw JsonParseError("Not enough memory to read the text. (at offset " +
                             std::to_string(stream.Tell()) + ")");
    }
    std::string message;
    size_t offset = result.Offset();
    if (result.IsError()) {
        message = result.Code() == rapidjson::kParseErrorTermination && !builder.Refusal().empty()
                      ? builder.Refusal()
                      : rapidjson::GetParseError_En(result.Code());
    } else if (stream.Tell() != text.size()) {
        // The reader takes a zero byte for the end of the text.
        message = "The document root must not be followed by other values.";
        offset = stream.Tell();
    } else {
        // Moves the tree out of the builder, which is not used afterwards.
        return builder.TakeRoot();
    }
    throw JsonParseError(message + " (at offset " + std::to_string(offset) + ")");
}

}  // namespace Ostrel::Platform
