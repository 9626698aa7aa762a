// An ordered list of scene nodes, one reference per entry, unique by name id, with an index by
// id so lookups and removals do not walk the list (scenes of many nodes are built and torn down
// in linear time). Entries live in one array, so walks touch contiguous memory; a removal leaves
// a hole that later compaction closes. Used for the children of a node and the scene manager's
// kind lists.
#pragma once

#include <cstdint>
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

  bool Empty() const { return Size() == 0; }
  size_t Size() const { return entries_.size() - holes_; }
  ISceneNode* Find(uint32_t id) const;
  // Appends the node with a reference for the list; false (nothing kept) when its id is taken.
  bool Add(ISceneNode* node, uint32_t id);
  // Takes out the entry of that id, or only when it is this node; the list's reference goes to
  // the caller. Null when there is none.
  ISceneNode* Take(uint32_t id, ISceneNode* only = nullptr);
  // Empties the list; the references go to the caller, in list order.
  std::vector<ISceneNode*> TakeAll();
  // The entries in order, without references.
  std::vector<ISceneNode*> Snapshot() const;
  // The entry at a position counted from the head, or null.
  ISceneNode* At(int32_t position) const;
  // Calls visit(node) for each entry in order; visit must not change the list.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Entry& entry : entries_)
      if (entry.node != nullptr) visit(entry.node);
  }

 private:
  struct Entry {
    ISceneNode* node;  // null: removed
    uint32_t id;
  };
  // Closes the holes once they are half the array.
  void Compact();

  std::vector<Entry> entries_;
  std::unordered_map<uint32_t, size_t> byId_;
  size_t holes_ = 0;
};

}  // namespace KVR_Scenes
