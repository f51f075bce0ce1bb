#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

class BindingProperty;

// One step of how a node is reached from the root. Anchors keep the path rather than a pointer
// into the tree, which would not survive the growth of the collection holding the node. Steps
// are shared with their parents' paths, so an anchor costs one step however deep it lies or
// however long the keys above it are.
struct YamlPathStep {
    enum Kind : uint8_t { kElement = 0, kMember = 1, kRoot = 2 };
    Kind kind;
    uint32_t index;
    std::string key;
    std::shared_ptr<const YamlPathStep> parent;
};
using YamlPath = std::shared_ptr<const YamlPathStep>;

// A node of the tree being built that is on the stack: a slot waiting for its value, or (open)
// a collection or structure receiving its elements or members; with the step that reached it.
// The shared form of the path is made only when an anchor asks for it, since most documents
// have no anchors at all.
struct YamlOpenNode {
    BindingProperty* target;
    const char* anchor;  // the name as the anchor table holds it, or null
    bool open;
    YamlPathStep::Kind kind;
    uint32_t index;
    std::string key;  // kMember; a reused buffer, so short and repeated keys cost no allocation
    YamlPath path;    // null until an anchor needs this node's path
};

// The path of the top of the first `depth` nodes, its shared steps made now for the nodes that
// lack them.
YamlPath MakeYamlPath(std::vector<YamlOpenNode>& nodes, size_t depth);

// The node at the path in the tree under root as it stands now; the empty value when a step
// finds nothing.
const BindingProperty& ResolveYamlPath(const BindingProperty& root, const YamlPath& path);

}  // namespace Ostrel
