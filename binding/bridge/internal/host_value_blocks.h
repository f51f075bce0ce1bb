#pragma once

namespace Ostrel::Internal {

// The trees ToHostValue lays out in one block from the memory layer: the block begins with the
// root's array, and every array and text of the tree lies inside it. The blocks alive are kept
// in one process-wide set, so that FreeHostValue, on whichever thread it runs, knows such a root
// and releases the whole tree with one free. A record inside such a tree is released with its
// root, never alone.

// Enters a block whose first bytes are its root's array; false (nothing entered) when memory
// runs out.
[[nodiscard]] bool AddHostValueBlock(void* block) noexcept;

// Frees the block that begins with this array, when there is one, and says whether there was.
[[nodiscard]] bool FreeHostValueBlock(void* array) noexcept;

}  // namespace Ostrel::Internal
