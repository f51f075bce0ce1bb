#include "binding/codecs/yaml_reader.h"

#include <yaml.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "binding/codecs/internal/yaml_alias_cost.h"
#include "binding/codecs/internal/yaml_path.h"
#include "binding/codecs/internal/yaml_scalar.h"
#include "binding/value/binding_property.h"
#include "common/format.h"
#include "common/nesting_limit.h"
#include "common/seeded_hash.h"

namespace Ostrel {

namespace {

struct YamlAnchor {
    bool onKey;       // a mapping key: the anchored value is the key text
    std::string key;  // onKey
    YamlPath path;
};

// Anchor names come from the input: a fixed hash would let a document pile them into one
// bucket.
struct AnchorNameHash {
    size_t operator()(const std::string& name) const {
        return static_cast<size_t>(SeededHash(name.data(), name.size()));
    }
};

class YamlReader {
public:
    YamlReader(const std::string& text, ZeroByteGuard* guard) : guard_(guard) {
        anchors_.max_load_factor(1.0f);
        anchors_.reserve(8);
        Push(&result_.value, YamlPathStep::kRoot, 0);
        yaml_parser_initialize(&parser_);
        yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size());
    }
    ~YamlReader() { yaml_parser_delete(&parser_); }
    YamlReader(const YamlReader&) = delete;
    YamlReader& operator=(const YamlReader&) = delete;

    BindingResult Parse();

private:
    void Handle(const yaml_event_t& event);
    // The value the event fills: a new element or member slot, or the top node itself (in key
    // position when that is an open structure). Null when the result failed.
    BindingProperty* ChooseTarget(const yaml_event_t& event, bool& keyPosition);
    // Entries past depth_ are kept for their key buffers; a reused one forgets its old path.
    YamlOpenNode& Push(BindingProperty* target, YamlPathStep::Kind kind, uint32_t index) {
        if (depth_ == nodes_.size()) {
            nodes_.emplace_back();
        }
        YamlOpenNode& node = nodes_[depth_++];
        node.target = target;
        node.anchor = nullptr;
        node.open = false;
        node.kind = kind;
        node.index = index;
        node.path.reset();
        return node;
    }
    YamlOpenNode& Top() { return nodes_[depth_ - 1]; }
    void Pop() {
        if (Top().open) {
            --openContainers_;
        }
        --depth_;
    }
    // The path of the top node, its shared steps made now for the nodes that lack them.
    YamlPath CurrentPath() { return MakeYamlPath(nodes_, depth_); }
    void OnScalar(const yaml_event_t& event, BindingProperty& target, bool keyPosition);
    // Makes the text the pending key of the open mapping `target`; false (and the result
    // failed) when the mapping holds that key already.
    bool TakeKey(const yaml_event_t& event, const BindingProperty& target, const char* text,
                 size_t length);
    void OnAlias(const yaml_event_t& event, BindingProperty& target, bool keyPosition);
    void OnContainerStart(const yaml_event_t& event, BindingProperty& target, bool keyPosition);
    // Registers an anchor and gives the name as the table holds it; null (and the result
    // failed) for a repeated name.
    const char* AddAnchor(const yaml_event_t& event, const char* name, YamlAnchor anchor);
    // The node at the path in the tree as it stands now; the empty value when a step finds
    // nothing.
    const BindingProperty& Resolve(const YamlPath& path) const {
        return ResolveYamlPath(result_.value, path);
    }

    // Adds what an alias copies to the document's total; false (and the result failed) when
    // the total would pass the bounds.
    bool ChargeAlias(const yaml_event_t& event, const char* name, const YamlAliasCost& cost);
    YamlAliasCost AliasBudget() const {
        return {kMaxYamlAliasNodes - aliasCost_.values, kMaxYamlAliasBytes - aliasCost_.bytes};
    }

    void Fail(const std::string& message) { result_.SetError(message); }
    // " At line: L col: C" of the event's start, counted from 1.
    void FailAt(const yaml_event_t& event, const char* message);
    void FailAtWithName(const yaml_event_t& event, const char* message, const char* name);

    yaml_parser_t parser_;
    BindingResult result_;
    std::vector<YamlOpenNode> nodes_;
    size_t depth_ = 0;  // nodes_ in use
    std::string pendingKey_;
    bool keyPending_ = false;
    bool documentSeen_ = false;
    uint32_t openContainers_ = 0;
    YamlAliasCost aliasCost_;
    std::unordered_map<std::string, YamlAnchor, AnchorNameHash> anchors_;
    ZeroByteGuard* guard_;
};

const std::string& NestingMessage() {
    static const std::string message = std::string(kNestingLimitMessage) + ".";
    return message;
}

uint64_t LineOf(const yaml_mark_t& mark) { return static_cast<uint64_t>(mark.line) + 1; }
uint64_t ColumnOf(const yaml_mark_t& mark) { return static_cast<uint64_t>(mark.column) + 1; }

void YamlReader::FailAt(const yaml_event_t& event, const char* message) {
    Fail(Format("%1 At line: %2 col: %3", message, LineOf(event.start_mark),
                ColumnOf(event.start_mark)));
}

void YamlReader::FailAtWithName(const yaml_event_t& event, const char* message, const char* name) {
    Fail(Format(message, name, LineOf(event.start_mark), ColumnOf(event.start_mark)));
}

BindingProperty* YamlReader::ChooseTarget(const yaml_event_t& event, bool& keyPosition) {
    keyPosition = false;
    if (depth_ == 0) {
        // Only a new document can follow a complete root, and that is refused before.
        Fail("Multi-document YAML is not supported.");
        return nullptr;
    }
    BindingProperty* top = Top().target;
    const bool open = Top().open;
    if (open && top->IsCollection() && event.type != YAML_SEQUENCE_END_EVENT) {
        const uint32_t index = static_cast<uint32_t>(top->Size());
        if (index >= BindingProperty::kMaxElementCount) {
            Fail(Format("Sequence exceeds the limit of %1 elements. At line: %2 col: %3",
                        BindingProperty::kMaxElementCount, LineOf(event.start_mark),
                        ColumnOf(event.start_mark)));
            return nullptr;
        }
        BindingProperty& element = top->AppendElement();
        Push(&element, YamlPathStep::kElement, index);
        return &element;
    }
    if (open && top->IsStructure()) {
        if (keyPending_) {
            BindingProperty& member = (*top)[pendingKey_.c_str()];
            // The buffers trade places: the step keeps the key, the next key reuses the old one.
            Push(&member, YamlPathStep::kMember, 0).key.swap(pendingKey_);
            keyPending_ = false;
            return &member;
        }
        keyPosition = true;
    }
    return top;
}

const char* YamlReader::AddAnchor(const yaml_event_t& event, const char* name, YamlAnchor anchor) {
    const auto added = anchors_.emplace(name, std::move(anchor));
    if (!added.second) {
        FailAtWithName(event, "Duplicate occurrence of anchor \"%1\". At line: %2 col: %3", name);
        return nullptr;
    }
    return added.first->first.c_str();
}

bool YamlReader::TakeKey(const yaml_event_t& event, const BindingProperty& target, const char* text,
                         size_t length) {
    pendingKey_.assign(text, length);
    // A repeated key would reopen its member: a path recorded for an anchor inside the old
    // value would then lead to whatever the new value put there.
    if (target.HasMember(pendingKey_.c_str())) {
        FailAtWithName(event, "Duplicate mapping key \"%1\". At line: %2 col: %3",
                       pendingKey_.c_str());
        return false;
    }
    keyPending_ = true;
    return true;
}

void YamlReader::OnScalar(const yaml_event_t& event, BindingProperty& target, bool keyPosition) {
    const auto& scalar = event.data.scalar;
    const char* text = reinterpret_cast<const char*>(scalar.value);
    const char* tag = reinterpret_cast<const char*>(scalar.tag);
    const char* anchor = reinterpret_cast<const char*>(scalar.anchor);
    if (guard_ != nullptr && std::memchr(text, 0, scalar.length) != nullptr) {
        guard_->tripped = true;
        FailAt(event, "A scalar holds a zero byte.");
        return;
    }
    if (keyPosition) {
        if (tag != nullptr && std::string_view(tag) != "tag:yaml.org,2002:str") {
            FailAt(event, "Invalid mapping key. Only string scalar keys are allowed.");
            return;
        }
        if (!TakeKey(event, target, text, scalar.length)) {
            return;
        }
        if (anchor != nullptr) {
            AddAnchor(event, anchor, {true, pendingKey_, {}});
        }
        return;
    }
    const bool quoted = scalar.style == YAML_SINGLE_QUOTED_SCALAR_STYLE ||
                        scalar.style == YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    ResolveYamlScalar(result_, target, tag, text, static_cast<uint32_t>(scalar.length), quoted);
    if (!result_.IsOk()) {
        return;
    }
    if (anchor != nullptr && AddAnchor(event, anchor, {false, {}, CurrentPath()}) == nullptr) {
        return;
    }
    Pop();
}

void YamlReader::OnAlias(const yaml_event_t& event, BindingProperty& target, bool keyPosition) {
    const char* name = reinterpret_cast<const char*>(event.data.alias.anchor);
    for (size_t i = 0; i < depth_; ++i) {
        const char* open = nodes_[i].anchor;
        if (open != nullptr && std::strcmp(open, name) == 0) {
            FailAtWithName(event,
                           "Cannot deserialize cyclic aliases. Alias \"%1\". At line: %2 col: %3",
                           name);
            return;
        }
    }
    const auto found = anchors_.find(name);
    if (found == anchors_.end()) {
        FailAtWithName(event, "Undefined alias encountered: \"%1\". At line: %2 col: %3", name);
        return;
    }
    const YamlAnchor& anchor = found->second;
    if (anchor.onKey) {
        if (!ChargeAlias(event, name, {1, anchor.key.size()})) {
            return;
        }
        if (keyPosition) {
            TakeKey(event, target, anchor.key.data(), anchor.key.size());
            return;
        }
        target.SetString(anchor.key);
        Pop();
        return;
    }
    const BindingProperty& source = Resolve(anchor.path);
    if (keyPosition) {
        // The key of a mapping must end up as text.
        if (!source.IsString()) {
            FailAt(event, "Invalid mapping key. Only string scalar keys are allowed.");
            return;
        }
        if (!ChargeAlias(event, name, {1, source.Size()})) {
            return;
        }
        TakeKey(event, target, source.GetString().data(), source.GetString().size());
        return;
    }
    // Repeated keys are refused, so no path should lead to a container still being filled; if
    // one did, copying it would copy into itself.
    for (size_t i = 0; i < depth_; ++i) {
        if (nodes_[i].open && nodes_[i].target == &source) {
            FailAtWithName(event,
                           "Cannot deserialize cyclic aliases. Alias \"%1\". At line: %2 col: %3",
                           name);
            return;
        }
    }
    uint32_t height = 0;
    YamlAliasCost cost;
    MeasureYamlAlias(source, height, cost, AliasBudget());
    if (!ChargeAlias(event, name, cost)) {
        return;
    }
    if (openContainers_ + height > kMaxNestingDepth) {
        FailAt(event, NestingMessage().c_str());
        return;
    }
    // Through a root of its own: the source may lie inside the target (a reopened member).
    BindingProperty copy(source);
    target = std::move(copy);
    Pop();
}

bool YamlReader::ChargeAlias(const yaml_event_t& event, const char* name,
                             const YamlAliasCost& cost) {
    const YamlAliasCost budget = AliasBudget();
    if (cost.values > budget.values) {
        Fail(Format("Aliases expand to more than %1 values. Alias \"%2\". At line: %3 col: %4",
                    kMaxYamlAliasNodes, name, LineOf(event.start_mark),
                    ColumnOf(event.start_mark)));
        return false;
    }
    if (cost.bytes > budget.bytes) {
        Fail(
            Format("Aliases expand to more than %1 bytes of text. Alias \"%2\". At line: %3 "
                   "col: %4",
                   kMaxYamlAliasBytes, name, LineOf(event.start_mark), ColumnOf(event.start_mark)));
        return false;
    }
    aliasCost_.values += cost.values;
    aliasCost_.bytes += cost.bytes;
    return true;
}

void YamlReader::OnContainerStart(const yaml_event_t& event, BindingProperty& target,
                                  bool keyPosition) {
    const bool sequence = event.type == YAML_SEQUENCE_START_EVENT;
    if (keyPosition) {
        FailAt(event, sequence ? "Unexpected start of sequence." : "Unexpected start of mapping.");
        return;
    }
    if (openContainers_ >= kMaxNestingDepth) {
        FailAt(event, NestingMessage().c_str());
        return;
    }
    const yaml_char_t* anchorName =
        sequence ? event.data.sequence_start.anchor : event.data.mapping_start.anchor;
    if (sequence) {
        target.MakeCollection();
    } else {
        target.MakeStructure();
    }
    YamlOpenNode& node = Top();
    node.open = true;
    ++openContainers_;
    if (anchorName != nullptr) {
        const char* name = reinterpret_cast<const char*>(anchorName);
        node.anchor = AddAnchor(event, name, {false, {}, CurrentPath()});
    }
}

void YamlReader::Handle(const yaml_event_t& event) {
    switch (event.type) {
        case YAML_NO_EVENT:
        case YAML_STREAM_START_EVENT:
        case YAML_STREAM_END_EVENT:
        case YAML_DOCUMENT_END_EVENT:
            return;
        case YAML_DOCUMENT_START_EVENT:
            if (documentSeen_) {
                Fail("Multi-document YAML is not supported.");
            }
            documentSeen_ = true;
            return;
        default:
            break;
    }
    bool keyPosition = false;
    BindingProperty* chosen = ChooseTarget(event, keyPosition);
    if (chosen == nullptr) {
        return;
    }
    BindingProperty& target = *chosen;
    switch (event.type) {
        case YAML_SCALAR_EVENT:
            OnScalar(event, target, keyPosition);
            break;
        case YAML_ALIAS_EVENT:
            OnAlias(event, target, keyPosition);
            break;
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT:
            OnContainerStart(event, target, keyPosition);
            break;
        default:  // sequence or mapping end
            Pop();
            break;
    }
}

BindingResult YamlReader::Parse() {
    bool parserFailed = false;
    while (result_.IsOk()) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser_, &event)) {
            parserFailed = true;
            break;
        }
        const bool end = event.type == YAML_STREAM_END_EVENT;
        Handle(event);
        yaml_event_delete(&event);
        if (end) {
            break;
        }
    }
    if (parserFailed && result_.IsOk()) {
        const char* problem = parser_.problem != nullptr ? parser_.problem : "unknown error";
        Fail(Format("YAML parser error: %1. At line: %2 col: %3", problem,
                    static_cast<uint64_t>(parser_.problem_mark.line),
                    static_cast<uint64_t>(parser_.problem_mark.column)));
    }
    return std::move(result_);
}

}  // namespace

BindingResult ParseYaml(const std::string& text, ZeroByteGuard* guard) {
    YamlReader reader(text, guard);
    return reader.Parse();
}

}  // namespace Ostrel
