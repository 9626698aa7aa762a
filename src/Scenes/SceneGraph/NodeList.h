// An ordered list of scene nodes, one reference per entry, unique by name id. Entries live in one
// array, so walks touch contiguous memory; a removal leaves a hole that later compaction closes.
// Past a few entries an index by id keeps lookups and removals from walking the list (scenes of
// many nodes are built and torn down in linear time); the short lists most nodes have for their
// children are searched in place, which spares each of them a hash table. Used for the children
// of a node and the scene manager's kind lists.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <ISceneNode.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class SceneNode;

class NodeList {
 public:
  NodeList() = default;
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  bool Empty() const { return Size() == 0; }
  size_t Size() const { return entries_.size() - holes_; }
  ISceneNode* Find(uint32_t id) const;
  // Appends the node with a reference for the list; false (nothing kept) when its id is taken.
  // `own` is the node when it is one of ours, for ForEachFetchingAhead.
  bool Add(ISceneNode* node, uint32_t id, SceneNode* own = nullptr);
  // Takes out the entry of that id, or only when it is this node; the list's reference goes to
  // the caller. Null when there is none.
  ISceneNode* Take(uint32_t id, ISceneNode* only = nullptr);
  // Empties the list; the references go to the caller, in list order.
  std::vector<ISceneNode*> TakeAll();
  // The entries in order, without references.
  std::vector<ISceneNode*> Snapshot() const;
  // A walker's place: the position it last read, the entry there, and the list's layout then.
  struct Cursor {
    int32_t position = -1;
    size_t index = 0;
    uint64_t layout = 0;
  };
  // The entry at a position counted from the head, or null. The cursor of the previous call
  // makes a step to a neighbouring position constant time while no entry has been taken out.
  ISceneNode* At(int32_t position, Cursor& cursor) const;
  // Calls visit(node) for each entry in order; visit must not change the list.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Entry& entry : entries_)
      if (entry.node != nullptr) visit(entry.node);
  }
  // The same walk over nodes scattered in memory: before each entry, fetch(own) is asked for the
  // entry kFetchAhead positions later when it is one of ours, so its memory arrives meanwhile.
  template <class Fetch, class Visit>
  void ForEachFetchingAhead(Fetch fetch, Visit visit) const {
    const size_t count = entries_.size();
    for (size_t i = 0; i < count && i < kFetchAhead; ++i)
      if (entries_[i].own != nullptr) fetch(entries_[i].own);
    for (size_t i = 0; i < count; ++i) {
      if (i + kFetchAhead < count && entries_[i + kFetchAhead].own != nullptr) fetch(entries_[i + kFetchAhead].own);
      if (entries_[i].node != nullptr) visit(entries_[i].node);
    }
  }

 private:
  struct Entry {
    ISceneNode* node;  // null: removed
    SceneNode* own;    // the node when it is one of ours, else null
    uint32_t id;
  };
  // Lists of up to this many entries are searched in place.
  static constexpr size_t kIndexedFrom = 16;

  static constexpr size_t kMissing = SIZE_MAX;
  static constexpr size_t kFetchAhead = 2;

  // The position of the entry of that id, or kMissing.
  size_t IndexOf(uint32_t id) const;
  // Closes the holes once they are half the array.
  void Compact();

  std::vector<Entry> entries_;
  std::unordered_map<uint32_t, size_t> byId_;  // filled once the list has outgrown kIndexedFrom
  bool indexed_ = false;
  size_t holes_ = 0;
  // Counts the removals, which move entries to other positions (appends leave them in place).
  uint64_t layout_ = 0;
};

}  // namespace KVR_Scenes
