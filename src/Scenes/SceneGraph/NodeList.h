// An ordered list of scene nodes, one reference per entry, unique by name id, with an index by
// id so lookups and removals do not walk the list (scenes of many nodes are built and torn down
// in linear time). Used for the children of a node and the scene manager's kind lists.
#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include <ISceneNode.h>

namespace KVR_Scenes {

uint32_t IdOf(ISceneNode* node);

class NodeList {
 public:
  NodeList() = default;
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  bool Empty() const { return items_.empty(); }
  size_t Size() const { return items_.size(); }
  ISceneNode* Find(uint32_t id) const;
  // Appends the node with a reference for the list; false (nothing kept) when its id is taken.
  bool Add(ISceneNode* node, uint32_t id);
  // Takes out the entry of that id, or only when it is this node; the list's reference goes to
  // the caller. Null when there is none.
  ISceneNode* Take(uint32_t id, ISceneNode* only = nullptr);
  // Empties the list; the references go to the caller, in list order.
  std::vector<ISceneNode*> TakeAll();
  // The entries in order, without references.
  std::vector<ISceneNode*> Snapshot() const { return std::vector<ISceneNode*>(items_.begin(), items_.end()); }
  // The entry at a position counted from the head, or null.
  ISceneNode* At(int32_t position) const;

  std::list<ISceneNode*>::const_iterator begin() const { return items_.begin(); }
  std::list<ISceneNode*>::const_iterator end() const { return items_.end(); }

 private:
  std::list<ISceneNode*> items_;
  std::unordered_map<uint32_t, std::list<ISceneNode*>::iterator> byId_;
};

}  // namespace KVR_Scenes
