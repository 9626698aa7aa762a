/*
 * Keeps entries in insertion order, leaves holes where entries are removed, and switches from
 * linear search to the id map once an add finds sixteen entries.
 */
#include "NodeList.h"

namespace KVR_Scenes {

size_t NodeList::IndexOf(uint32_t id) const {
  if (indexed_) {
    const auto found = byId_.find(id);
    return found != byId_.end() ? found->second : kMissing;
  }
  // Removed entries keep their old id, so holes are skipped by checking for a null node.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].node != nullptr && entries_[i].id == id) return i;
  return kMissing;
}

ISceneNode* NodeList::Find(uint32_t id) const {
  const size_t index = IndexOf(id);
  return index != kMissing ? entries_[index].node : nullptr;
}

bool NodeList::Add(ISceneNode* node, uint32_t id, SceneNode* own) {
  if (IndexOf(id) != kMissing) return false;
  // The map is built once, from the live entries, on the add that finds 16 or more entries (holes
  // included). After that, every add and take keeps it in step.
  if (!indexed_ && entries_.size() >= kIndexedFrom) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].node != nullptr) byId_.emplace(entries_[i].id, i);
    indexed_ = true;
  }
  if (indexed_) byId_.emplace(id, entries_.size());
  node->AddRef();
  entries_.push_back({node, own, id});
  return true;
}

ISceneNode* NodeList::Take(uint32_t id, ISceneNode* only) {
  const size_t index = IndexOf(id);
  if (index == kMissing) return nullptr;
  ISceneNode* node = entries_[index].node;
  // A mismatch leaves the list unchanged.
  if (only != nullptr && node != only) return nullptr;
  if (indexed_) byId_.erase(id);
  entries_[index].node = nullptr;
  entries_[index].own = nullptr;
  ++holes_;
  ++layout_;
  // Holes at the end go at once: a node attached and detached again leaves no trace.
  while (!entries_.empty() && entries_.back().node == nullptr) {
    entries_.pop_back();
    --holes_;
  }
  // Example: 40 entries with 21 holes are compacted; 30 entries with 16 holes are not.
  if (holes_ > 16 && holes_ * 2 > entries_.size()) Compact();
  return node;
}

void NodeList::Compact() {
  size_t kept = 0;
  for (const Entry& entry : entries_) {
    if (entry.node == nullptr) continue;
    if (indexed_) byId_[entry.id] = kept;
    entries_[kept++] = entry;
  }
  entries_.resize(kept);
  holes_ = 0;
}

std::vector<ISceneNode*> NodeList::TakeAll() {
  std::vector<ISceneNode*> taken = Snapshot();
  entries_.clear();
  byId_.clear();
  indexed_ = false;
  holes_ = 0;
  ++layout_;
  return taken;
}

std::vector<ISceneNode*> NodeList::Snapshot() const {
  std::vector<ISceneNode*> nodes;
  nodes.reserve(Size());
  ForEach([&](ISceneNode* node) { nodes.push_back(node); });
  return nodes;
}

ISceneNode* NodeList::At(int32_t position, Cursor& cursor) const {
  if (position < 0 || static_cast<size_t>(position) >= Size()) return nullptr;
  size_t index = 0;
  const int32_t step = position - cursor.position;
  // With no holes, the position is the index.
  if (holes_ == 0) {
    index = static_cast<size_t>(position);
  } else if (cursor.layout == layout_ && cursor.position >= 0 && step >= -1 && step <= 1) {
    // Unchanged since the cursor's call: its entry is still the one at its position.
    index = cursor.index;
    if (step == 1) {
      do ++index;
      while (entries_[index].node == nullptr);
    } else if (step == -1) {
      do --index;
      while (entries_[index].node == nullptr);
    }
  } else {
    // Otherwise live entries are counted from the head. Example: with [A, hole, B], position 1 is
    // index 2.
    for (int32_t live = -1;; ++index)
      if (entries_[index].node != nullptr && ++live == position) break;
  }
  // The cursor records this call even on the direct path, so the next step to a neighbour can use
  // it.
  cursor = {position, index, layout_};
  return entries_[index].node;
}

}  // namespace KVR_Scenes
