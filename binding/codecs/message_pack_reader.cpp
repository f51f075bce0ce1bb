#include "binding/codecs/message_pack_reader.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/codecs/internal/message_pack_cursor.h"
#include "binding/codecs/internal/message_pack_type_cases.h"
#include "binding/value/binding_property.h"
#include "common/format.h"
#include "common/nesting_limit.h"

namespace Ostrel {

namespace {

using namespace Internal::MessagePackTypeCases;
using Internal::MessagePackPayload;

// The most elements an array header reserves room for before they are read.
constexpr uint64_t kReservedElements = 64;

// One open container. Scalars, strings and blobs go straight into their element or member and
// never get a frame. A map 32 header announces up to 2^32 - 1 entries, which fits the count.
struct MessagePackFrame {
    BindingProperty* target;
    uint32_t count;  // elements of an array, entries of a map
    uint32_t index;  // elements or entries started so far
    // Elements the collection held before this array: a repeated key's later array overwrites
    // them from index 0, and only beyond them are new elements appended.
    uint32_t kept;
    bool isMap;
};

class MessagePackReader : private Internal::MessagePackCursor {
public:
    MessagePackReader(const uint8_t* data, uint32_t size, ZeroByteGuard* guard)
        : MessagePackCursor(data, size), guard_(guard) {
        // The bottom frame is complete from the start and never popped: reaching it means the
        // root is complete, without testing for an empty stack after every item.
        frames_.reserve(1 + 16);
        frames_.push_back({nullptr, 0, 0, 0, false});
    }

    BindingResult Read(uint32_t& consumed, bool& complete);

private:
    // Decodes the item at the position into target; a container gets a frame and stays open.
    // False when it failed.
    bool ReadItem(BindingProperty& target);
    // The element or member that receives the next item; false when the root is complete, the
    // data ended or a key failed.
    bool NextTarget(BindingProperty*& target);
    // The next entry's key, zero-terminated; null when it failed.
    const char* ReadKey();
    BindingProperty& NextElement(MessagePackFrame& frame);
    bool OpenMap(BindingProperty& target, uint32_t count, uint32_t countPosition);
    bool OpenArray(BindingProperty& target, uint32_t count, uint32_t countPosition);

    // A number field stored as float, signed or unsigned by the field's own type.
    template <typename T>
    bool ReadNumber(BindingProperty& target);
    bool ReadText(BindingProperty& target, uint32_t length);
    // False, with the guard tripped and the result failed, when a guard is set and the text
    // holds a zero byte.
    bool RefusesText(const uint8_t* text, uint32_t length);
    bool ReadBlob(BindingProperty& target, uint8_t width);

    // A zero-terminated copy of a key, which member lookup takes; valid until the next.
    const char* Terminated(const uint8_t* text, uint32_t length);
    [[gnu::noinline]] const char* TerminatedLong(const uint8_t* text, uint32_t length);

    static constexpr uint32_t kShortText = 32;

    std::vector<MessagePackFrame> frames_;
    // Open containers: the frames above the bottom one, counted apart from the vector's size.
    uint32_t depth_ = 0;
    // Copies of keys: short ones in the array, longer ones in the reused string.
    char shortText_[kShortText];
    std::string text_;
    ZeroByteGuard* guard_;
};

template <typename T>
bool MessagePackReader::ReadNumber(BindingProperty& target) {
    T value{};
    if (!ReadField(value)) {
        return false;
    }
    if constexpr (std::is_floating_point_v<T>) {
        target.SetDouble(value);
    } else if constexpr (std::is_signed_v<T>) {
        target.SetSigned(value);
    } else {
        target.SetUnsigned(value);
    }
    return true;
}

const char* MessagePackReader::Terminated(const uint8_t* text, uint32_t length) {
    // Most keys are short: one fixed-size copy, which needs no library call, when the data
    // holds that many bytes from the key on.
    const uint32_t offset = static_cast<uint32_t>(text - data_);
    if (length < kShortText && size_ - offset >= kShortText) {
        std::memcpy(shortText_, text, kShortText);
        shortText_[length] = '\0';
        return shortText_;
    }
    return TerminatedLong(text, length);
}

const char* MessagePackReader::TerminatedLong(const uint8_t* text, uint32_t length) {
    text_.assign(reinterpret_cast<const char*>(text), length);
    return text_.c_str();
}

bool MessagePackReader::RefusesText(const uint8_t* text, uint32_t length) {
    if (guard_ == nullptr || std::memchr(text, 0, length) == nullptr) {
        return false;
    }
    guard_->tripped = true;
    Fail(Format("MessagePack string at position %1 holds a zero byte.",
                static_cast<uint32_t>(text - data_)));
    return true;
}

bool MessagePackReader::ReadText(BindingProperty& target, uint32_t length) {
    const uint8_t* text = Take(length, MessagePackPayload::kString);
    if (text == nullptr || RefusesText(text, length)) {
        return false;
    }
    // Straight from the data: the tree copies the text once, when it is new to it.
    target.SetString(reinterpret_cast<const char*>(text), length);
    return true;
}

bool MessagePackReader::ReadBlob(BindingProperty& target, uint8_t width) {
    uint32_t length = 0;
    if (!ReadLength(width, length)) {
        return false;
    }
    const uint8_t* bytes = Take(length, MessagePackPayload::kBlob);
    if (bytes == nullptr) {
        return false;
    }
    target.SetBlob(std::vector<uint8_t>(bytes, bytes + length));
    return true;
}

const char* MessagePackReader::ReadKey() {
    const uint8_t type = data_[position_++];
    uint32_t length = 0;
    if (type >= 0xA0 && type <= 0xBF) {
        length = type & 31u;
    } else if (type >= 0xD9 && type <= 0xDB) {
        if (!ReadTextLength(type, length)) {
            return nullptr;
        }
    } else {
        Fail(Format("Invalid MessagePack data at position %1. Map keys must be strings.",
                    position_));
        return nullptr;
    }
    const uint8_t* text = Take(length, MessagePackPayload::kString);
    return text != nullptr && !RefusesText(text, length) ? Terminated(text, length) : nullptr;
}

BindingProperty& MessagePackReader::NextElement(MessagePackFrame& frame) {
    const uint32_t index = frame.index++;
    if (index < frame.kept) {
        return frame.target->ElementData()[index];
    }
    return frame.target->AppendElement();
}

bool MessagePackReader::OpenMap(BindingProperty& target, uint32_t count, uint32_t countPosition) {
    if (depth_ >= kMaxNestingDepth) [[unlikely]] {
        return FailTooDeep(countPosition);
    }
    // Every key and value takes at least a byte; a map of 2^31 entries or more can never fit in
    // the 32-bit sized data.
    if (uint64_t{count} * 2 > UINT32_MAX) [[unlikely]] {
        return FailMapCount(count, countPosition);
    }
    target.MakeStructure();
    frames_.push_back({&target, count, 0, 0, true});
    ++depth_;
    return true;
}

bool MessagePackReader::OpenArray(BindingProperty& target, uint32_t count, uint32_t countPosition) {
    if (depth_ >= kMaxNestingDepth) [[unlikely]] {
        return FailTooDeep(countPosition);
    }
    // Fewer elements than announced are read when the data ends first.
    if (count > BindingProperty::kMaxElementCount &&
        Remaining() > BindingProperty::kMaxElementCount) [[unlikely]] {
        return FailArrayCount(count, countPosition);
    }
    uint32_t kept = 0;
    if (target.IsCollection()) {
        kept = static_cast<uint32_t>(target.Size());
    } else {
        target.MakeCollection();
    }
    // Room for the elements announced, up to a few: the count comes from the data, and every
    // open array of a deep nest would keep its reservation while nothing fills it.
    uint64_t room = count < Remaining() ? uint64_t{count} : Remaining();
    (void)target.Reserve(room < kReservedElements ? room : kReservedElements);
    frames_.push_back({&target, count, 0, kept, false});
    ++depth_;
    return true;
}

bool MessagePackReader::ReadItem(BindingProperty& target) {
    const uint8_t type = data_[position_++];
    // Containers leave the switch with their count: one call site each, so both are inlined.
    const uint32_t countPosition = position_;
    uint32_t count = 0;
    bool isMap = false;
    switch (kTypeCases.of[type]) {
        case kPositiveFixint:
            target.SetSigned(type);
            return true;
        case kNegativeFixint:
            target.SetSigned(static_cast<int8_t>(type));
            return true;
        case kFixMap:
            count = type & 15u;
            isMap = true;
            break;
        case kFixArray:
            count = type & 15u;
            break;
        case kFixStr:
            return ReadText(target, type & 31u);
        case Case(0xC0):
            return true;
        case Case(0xC2):
        case Case(0xC3):
            target.SetBool(type - 0xC2);
            return true;
        case Case(0xC4):
        case Case(0xC5):
        case Case(0xC6):
            return ReadBlob(target, static_cast<uint8_t>(1u << (type - 0xC4)));
        case Case(0xCA):
            return ReadNumber<float>(target);
        case Case(0xCB):
            return ReadNumber<double>(target);
        case Case(0xCC):
            return ReadNumber<uint8_t>(target);
        case Case(0xCD):
            return ReadNumber<uint16_t>(target);
        case Case(0xCE):
            return ReadNumber<uint32_t>(target);
        case Case(0xCF):
            return ReadNumber<uint64_t>(target);
        case Case(0xD0):
            return ReadNumber<int8_t>(target);
        case Case(0xD1):
            return ReadNumber<int16_t>(target);
        case Case(0xD2):
            return ReadNumber<int32_t>(target);
        case Case(0xD3):
            return ReadNumber<int64_t>(target);
        case Case(0xD9):
        case Case(0xDA):
        case Case(0xDB): {
            uint32_t length = 0;
            return ReadTextLength(type, length) && ReadText(target, length);
        }
        case Case(0xDC):
        case Case(0xDE):
            if (!ReadWidened<uint16_t>(count)) {
                return false;
            }
            isMap = type == 0xDE;
            break;
        case Case(0xDD):
        case Case(0xDF):
            if (!ReadField(count)) {
                return false;
            }
            isMap = type == 0xDF;
            break;
        default:  // 0xC1, ext 8/16/32, fixext 1..16
            return Fail(Format("Invalid MessagePack data at position %1.", position_));
    }
    return isMap ? OpenMap(target, count, countPosition) : OpenArray(target, count, countPosition);
}

bool MessagePackReader::NextTarget(BindingProperty*& target) {
    // The data may end anywhere inside a container: what was read so far stays. A key whose
    // value is missing adds no member.
    for (;;) {
        MessagePackFrame& top = frames_.back();
        if (top.index == top.count) {
            if (depth_ == 0) {
                return false;
            }
            frames_.pop_back();
            --depth_;
            continue;
        }
        if (position_ >= size_) {
            return false;
        }
        if (!top.isMap) {
            target = &NextElement(top);
            return true;
        }
        ++top.index;
        const char* key = ReadKey();
        if (key == nullptr || position_ >= size_) {
            return false;
        }
        target = &(*top.target)[key];
        return true;
    }
}

BindingResult MessagePackReader::Read(uint32_t& consumed, bool& complete) {
    BindingProperty* target = &result_.value;
    if (position_ < size_) {
        // One call site, so the item decoder is inlined into this loop.
        while (ReadItem(*target) && NextTarget(target)) {
        }
    }
    consumed = position_;
    complete = depth_ == 0;
    return std::move(result_);
}

}  // namespace

BindingResult ReadMessagePack(uint32_t& consumed, const uint8_t* data, uint32_t size) {
    bool complete = false;
    return ReadMessagePack(consumed, complete, data, size);
}

BindingResult ReadMessagePack(uint32_t& consumed, bool& complete, const uint8_t* data,
                              uint32_t size, ZeroByteGuard* guard) {
    MessagePackReader reader(data, data != nullptr ? size : 0, guard);
    return reader.Read(consumed, complete);
}

bool LooksLikeMessagePack(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size == 0) {
        return false;
    }
    return (data[0] >= 0x80 && data[0] <= 0x9F) || (data[0] >= 0xDC && data[0] <= 0xDF);
}

}  // namespace Ostrel
