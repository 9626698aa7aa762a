// What a scene manager shares with the nodes it made: its kind lists (SceneNodeLists), its
// renderer scene and the set of its live nodes. Counted: the manager and every node hold one
// reference, so the renderer scene lives while any node's scene handle may still need it. After
// the manager's teardown the context is dead: nodes that outlived it register nowhere and add
// nothing to the scene.
#pragma once

#include <vector>

#include <IRenderer.h>

#include "NodeList.h"

namespace KVR_Scenes {

class SceneNode;

struct SceneNodeLists {
  NodeList cameras;
  NodeList lights;
  NodeList meshes;
  NodeList vectors;
  NodeList emitters;
};

class SceneContext {
 public:
  explicit SceneContext(IRenderer::IScene* scene) : scene_(scene) {}
  SceneContext(const SceneContext&) = delete;
  SceneContext& operator=(const SceneContext&) = delete;

  void AddRef() { ++refs_; }
  // The last release releases the renderer scene; "Memory leaks." when something else keeps it.
  void Release();

  // Null once the manager is torn down.
  SceneNodeLists* Lists() { return live_ ? &lists_ : nullptr; }
  IRenderer::IScene* Scene() const { return live_ ? scene_ : nullptr; }
  // The renderer scene even after teardown, for the manager's own accessors.
  IRenderer::IScene* RendererScene() const { return scene_; }
  bool Live() const { return live_; }
  void Kill() { live_ = false; }

  // The live nodes are chained through the nodes themselves, so joining and leaving allocate
  // nothing.
  void Join(SceneNode* node);
  void Leave(SceneNode* node);
  std::vector<SceneNode*> Nodes() const;

 private:
  ~SceneContext();

  int32_t refs_ = 1;
  bool live_ = true;
  IRenderer::IScene* scene_;
  SceneNodeLists lists_;
  SceneNode* firstNode_ = nullptr;
};

}  // namespace KVR_Scenes
