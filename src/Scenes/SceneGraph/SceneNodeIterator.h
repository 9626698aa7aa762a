// SceneNodeIterator: walks a scene node's live child list by position, counting from its head
// (children attached or detached meanwhile shift the positions). Holds the node.
#pragma once

#include <ISceneNode.h>

#include "../KVRObject.h"
#include "NodeList.h"

namespace KVR_Scenes {

class SceneNode;

class SceneNodeIterator
    : public KVRObjectImpl<ISceneNodeIterator, Counting::Counted, IID_ISceneNodeIterator> {
 public:
  explicit SceneNodeIterator(SceneNode* node);
  ~SceneNodeIterator() override;

  HRESULT Next() override;
  HRESULT Prev() override;
  HRESULT Get(int32_t type, void** out) override;
  HRESULT GetObject(IKVRObject** out) override;

 private:
  SceneNode* node_;
  int32_t position_ = -1;
  // Where the last read found its child, so that walking on costs one step each.
  NodeList::Cursor cursor_;
};

}  // namespace KVR_Scenes
