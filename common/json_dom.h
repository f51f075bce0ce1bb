#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// A small JSON document model: objects, arrays, strings, numbers, booleans and null, parsed
// from text or built in code. It stands in for the third-party DOM library the plugin was
// written against, so it reports its errors the way that library does, as exceptions: a text it
// cannot read throws JsonParseError, and reading an element as a kind it does not hold throws
// JsonBadCast ("Bad cast"). Elements are values: copying one copies the whole tree.

namespace Ostrel::Platform {

class JsonElement;
struct JsonMember;

enum class JsonKind : uint8_t { kNull, kObject, kArray, kString, kNumber, kBoolean };

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonParseError : public JsonError {
public:
    using JsonError::JsonError;
};

class JsonBadCast : public JsonError {
public:
    JsonBadCast() : JsonError("Bad cast") {}
};

// Members keep the order in which they were first inserted; names are unique.
class JsonObject {
public:
    JsonObject();
    JsonObject(const JsonObject& other);
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other);
    JsonObject& operator=(JsonObject&& other) noexcept;
    ~JsonObject();

    // The value of the member of that name, or null when there is none.
    const JsonElement* Find(std::string_view name) const;
    JsonElement* Find(std::string_view name);

    // Adds the member, or replaces the value of the member of that name; returns its value.
    JsonElement& Insert(std::string name, JsonElement value);

    size_t Size() const;
    bool Empty() const;
    const JsonMember* begin() const;
    const JsonMember* end() const;

    friend bool operator==(const JsonObject& left, const JsonObject& right);

private:
    std::vector<JsonMember> members_;
};

class JsonArray {
public:
    JsonArray();
    JsonArray(const JsonArray& other);
    JsonArray(JsonArray&& other) noexcept;
    JsonArray& operator=(const JsonArray& other);
    JsonArray& operator=(JsonArray&& other) noexcept;
    ~JsonArray();

    JsonElement& Append(JsonElement value);

    size_t Size() const;
    bool Empty() const;
    // Throws std::out_of_range past the end.
    const JsonElement& At(size_t index) const;
    JsonElement& At(size_t index);
    const JsonElement* begin() const;
    const JsonElement* end() const;

    friend bool operator==(const JsonArray& left, const JsonArray& right);

private:
    std::vector<JsonElement> items_;
};

class JsonElement {
public:
    JsonElement() = default;  // null
    JsonElement(std::nullptr_t) {}
    JsonElement(JsonObject object) : value_(std::move(object)) {}
    JsonElement(JsonArray array) : value_(std::move(array)) {}
    JsonElement(std::string text) : value_(std::move(text)) {}
    JsonElement(std::string_view text) : value_(std::string(text)) {}
    JsonElement(const char* text) : value_(std::string(text)) {}
    JsonElement(double number) : value_(number) {}
    // Only a real bool: pointers and integers must not turn into booleans on the way in.
    template <typename T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
    JsonElement(T boolean) : value_(boolean) {}

    JsonKind Kind() const { return static_cast<JsonKind>(value_.index()); }
    bool IsNull() const { return Kind() == JsonKind::kNull; }

    // Each throws JsonBadCast when the element holds another kind.
    const JsonObject& AsObject() const;
    JsonObject& AsObject();
    const JsonArray& AsArray() const;
    JsonArray& AsArray();
    const std::string& AsString() const;
    std::string& AsString();
    double AsNumber() const;
    bool AsBoolean() const;

    friend bool operator==(const JsonElement& left, const JsonElement& right) {
        return left.value_ == right.value_;
    }

private:
    template <typename T, typename Self>
    static auto& Get(Self& self);

    // The order of the alternatives is the order of JsonKind.
    std::variant<std::monostate, JsonObject, JsonArray, std::string, double, bool> value_;
};

struct JsonMember {
    std::string name;
    JsonElement value;

    friend bool operator==(const JsonMember& left, const JsonMember& right) = default;
};

// Parses a text that holds exactly one JSON object (white space around it allowed). Throws
// JsonParseError with a message that says what was wrong and where: a lexical or syntactic
// error, a root that is not an object, anything after the object, or nesting past kMaxNestingDepth
// (common/nesting_limit.h): the tree is copied and destroyed recursively.
JsonObject ParseJsonObject(std::string_view text);

}  // namespace Ostrel::Platform
