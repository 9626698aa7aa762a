/*
 * Counts references to the shared context, and chains the live nodes in a doubly linked list
 * through their own links.
 */
#include "SceneContext.h"

#include "../module.h"
#include "SceneNode.h"

namespace KVR_Scenes {

void SceneContext::Release() {
  if (--refs_ == 0) delete this;
}

void SceneContext::Join(SceneNode* node) {
  // New nodes go at the head, so Nodes lists them newest first.
  node->contextLink_ = {nullptr, firstNode_};
  if (firstNode_ != nullptr) firstNode_->contextLink_.previous = node;
  firstNode_ = node;
}

void SceneContext::Leave(SceneNode* node) {
  SceneNode::ContextLink& link = node->contextLink_;
  if (link.previous != nullptr) link.previous->contextLink_.next = link.next;
  else if (firstNode_ == node) firstNode_ = link.next;
  if (link.next != nullptr) link.next->contextLink_.previous = link.previous;
  link = {nullptr, nullptr};
}

std::vector<SceneNode*> SceneContext::Nodes() const {
  std::vector<SceneNode*> nodes;
  for (SceneNode* node = firstNode_; node != nullptr; node = node->contextLink_.next) nodes.push_back(node);
  return nodes;
}

SceneContext::~SceneContext() {
  if (scene_ != nullptr && scene_->Release() != 0) KVR_LOG_ENTRY("Memory leaks.", LOG_LEAKS);
}

}  // namespace KVR_Scenes
