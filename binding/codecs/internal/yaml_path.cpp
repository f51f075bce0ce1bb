/*
 * Gives open nodes parent-linked paths and later follows such a path down from a root.
 */
#include "binding/codecs/internal/yaml_path.h"

#include "binding/value/binding_property.h"

namespace Ostrel {

// depth must be at least 1, as the top node's path is returned.
YamlPath MakeYamlPath(std::vector<YamlOpenNode>& nodes, size_t depth) {
    size_t first = depth;
    // With paths on nodes 0 and 1 and depth 4, only nodes 2 and 3 get new steps.
    while (first > 0 && nodes[first - 1].path == nullptr) {
        --first;
    }
    for (size_t i = first; i < depth; ++i) {
        YamlOpenNode& node = nodes[i];
        node.path = std::make_shared<const YamlPathStep>(YamlPathStep{
            node.kind, node.index, node.kind == YamlPathStep::kMember ? node.key : std::string(),
            i > 0 ? nodes[i - 1].path : nullptr});
    }
    return nodes[depth - 1].path;
}

const BindingProperty& ResolveYamlPath(const BindingProperty& root, const YamlPath& path) {
    // Links run from leaf to root, so steps are collected first and then walked in reverse.
    std::vector<const YamlPathStep*> steps;
    for (const YamlPathStep* step = path.get(); step != nullptr; step = step->parent.get()) {
        steps.push_back(step);
    }
    const BindingProperty* node = &root;
    // A kRoot step matches neither branch and stays on the current node.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if ((*it)->kind == YamlPathStep::kElement) {
            node = &node->GetElement((*it)->index);
        } else if ((*it)->kind == YamlPathStep::kMember) {
            node = &node->FindMember((*it)->key.c_str());
        }
    }
    return *node;
}

}  // namespace Ostrel
