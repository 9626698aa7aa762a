#include "NodeList.h"

namespace KVR_Scenes {

uint32_t IdOf(ISceneNode* node) {
  int id = 0;
  node->GetID(&id);
  return static_cast<uint32_t>(id);
}

ISceneNode* NodeList::Find(uint32_t id) const {
  const auto found = byId_.find(id);
  return found != byId_.end() ? entries_[found->second].node : nullptr;
}

bool NodeList::Add(ISceneNode* node, uint32_t id) {
  if (!byId_.emplace(id, entries_.size()).second) return false;
  node->AddRef();
  entries_.push_back({node, id});
  return true;
}

ISceneNode* NodeList::Take(uint32_t id, ISceneNode* only) {
  const auto found = byId_.find(id);
  if (found == byId_.end()) return nullptr;
  const size_t index = found->second;
  ISceneNode* node = entries_[index].node;
  if (only != nullptr && node != only) return nullptr;
  byId_.erase(found);
  entries_[index].node = nullptr;
  ++holes_;
  // Holes at the end go at once: a node attached and detached again leaves no trace.
  while (!entries_.empty() && entries_.back().node == nullptr) {
    entries_.pop_back();
    --holes_;
  }
  if (holes_ > 16 && holes_ * 2 > entries_.size()) Compact();
  return node;
}

void NodeList::Compact() {
  size_t kept = 0;
  for (const Entry& entry : entries_) {
    if (entry.node == nullptr) continue;
    byId_[entry.id] = kept;
    entries_[kept++] = entry;
  }
  entries_.resize(kept);
  holes_ = 0;
}

std::vector<ISceneNode*> NodeList::TakeAll() {
  std::vector<ISceneNode*> taken = Snapshot();
  entries_.clear();
  byId_.clear();
  holes_ = 0;
  return taken;
}

std::vector<ISceneNode*> NodeList::Snapshot() const {
  std::vector<ISceneNode*> nodes;
  nodes.reserve(Size());
  ForEach([&](ISceneNode* node) { nodes.push_back(node); });
  return nodes;
}

ISceneNode* NodeList::At(int32_t position) const {
  if (position < 0 || static_cast<size_t>(position) >= Size()) return nullptr;
  for (const Entry& entry : entries_)
    if (entry.node != nullptr && position-- == 0) return entry.node;
  return nullptr;
}

}  // namespace KVR_Scenes
