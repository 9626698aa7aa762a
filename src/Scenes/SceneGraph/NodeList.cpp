#include "NodeList.h"

namespace KVR_Scenes {

uint32_t IdOf(ISceneNode* node) {
  int id = 0;
  node->GetID(&id);
  return static_cast<uint32_t>(id);
}

ISceneNode* NodeList::Find(uint32_t id) const {
  const auto found = byId_.find(id);
  return found != byId_.end() ? *found->second : nullptr;
}

bool NodeList::Add(ISceneNode* node, uint32_t id) {
  if (byId_.count(id) != 0) return false;
  node->AddRef();
  byId_.emplace(id, items_.insert(items_.end(), node));
  return true;
}

ISceneNode* NodeList::Take(uint32_t id, ISceneNode* only) {
  const auto found = byId_.find(id);
  if (found == byId_.end()) return nullptr;
  ISceneNode* node = *found->second;
  if (only != nullptr && node != only) return nullptr;
  items_.erase(found->second);
  byId_.erase(found);
  return node;
}

std::vector<ISceneNode*> NodeList::TakeAll() {
  std::vector<ISceneNode*> taken(items_.begin(), items_.end());
  items_.clear();
  byId_.clear();
  return taken;
}

ISceneNode* NodeList::At(int32_t position) const {
  if (position < 0 || static_cast<size_t>(position) >= items_.size()) return nullptr;
  auto it = items_.begin();
  for (int32_t i = 0; i < position; ++i) ++it;
  return *it;
}

}  // namespace KVR_Scenes
