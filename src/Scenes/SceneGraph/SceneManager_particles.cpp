// The scene manager's particle emitter nodes: creating them over a loaded volume effect, and
// the particle work of each update. Every emitter node is stepped (move pass, then simulation
// pass, per step of at most 1.0); the visible ones are drawn with the factory's particle output
// pointed at this manager, which collects the bridge's billboards; the idle ones are detached;
// the billboards go to the renderer scene, none included, so the last particles do not stay.
#include <algorithm>

#include "../Particles/GlowGuard.h"
#include "../Particles/ParticleManager.h"
#include "../SceneManagerFactory.h"
#include "../update_steps.h"
#include "Emitter3DSceneNode.h"
#include "SceneManager.h"

namespace KVR_Scenes {

namespace {

// Every node of the emitter list is an Emitter3DSceneNode: only type 14 is listed there.
std::vector<Emitter3DSceneNode*> EmittersOf(const NodeList& list) {
  std::vector<Emitter3DSceneNode*> emitters;
  emitters.reserve(list.Size());
  list.ForEach([&](ISceneNode* node) { emitters.push_back(dynamic_cast<Emitter3DSceneNode*>(node)); });
  emitters.erase(std::remove(emitters.begin(), emitters.end(), nullptr), emitters.end());
  return emitters;
}

}  // namespace

HRESULT SceneManager::CreateEmitter3DNode(const char* name, const char* emitter, IEmitter3DSceneNode** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const std::string text = name != nullptr ? name : "";
  ParticleManager* particles = ParticleManager::Existing();
  CEmitter* effect = particles != nullptr ? particles->Get(emitter != nullptr ? emitter : "") : nullptr;
  if (effect == nullptr) return E_FAIL;
  GlowParticles::IGlowParticleEmitter* instance = effect->CreateInstance();
  bool volume = false;
  if (instance != nullptr) GlowGuarded([&] { volume = instance->IsVolume(); });
  if (instance == nullptr || !volume) {
    LogWarning("Failed to create Emitter3DSceneNode **" + text + "**." + (instance != nullptr ? " It is not volume." : ""));
    delete instance;
    effect->Release();
    return E_FAIL;
  }
  const HRESULT result = AddEmitterNode(text.c_str(), instance, effect, out);
  effect->Release();
  return result;
}

void SceneManager::AddBillboards(unsigned count, const IRenderer::BillboardRecord* records) {
  if (records == nullptr) return;
  particleRecords_.insert(particleRecords_.end(), records, records + count);
}

void SceneManager::ClearBillboards() {
  for (IRenderer::BillboardRecord& record : particleRecords_)
    if (record.texture != nullptr) record.texture->Release();
  particleRecords_.clear();
}

// Stepping never changes the emitter list: idle nodes leave it only after the drawing.
void SceneManager::StepEmitters(float dt) {
  SceneNodeLists* lists = scene_->Lists();
  if (lists == nullptr || lists->emitters.Empty()) return;
  const std::vector<Emitter3DSceneNode*> emitters = EmittersOf(lists->emitters);
  ForEachUpdateStep(dt, "SceneManager", [&](float step) {
    for (Emitter3DSceneNode* node : emitters) node->MoveParticles(step);
    for (Emitter3DSceneNode* node : emitters) node->UpdateEmitter(step);
  });
}

void SceneManager::DrawParticles() {
  ClearBillboards();
  SceneNodeLists* lists = scene_->Lists();
  SceneManagerFactory* factory = SceneManagerFactory::Existing();
  if (lists == nullptr || lists->emitters.Empty() || factory == nullptr) return;
  factory->m_b3DParticles = 1;
  factory->m_pParticleSceneManager = this;
  for (Emitter3DSceneNode* node : EmittersOf(lists->emitters))
    if (node->IsActive()) node->RenderAll();
  factory->m_b3DParticles = 0;
  factory->m_pParticleSceneManager = nullptr;
}

// Detaching may destroy the node (the tree and the list may hold its last references), so the
// list is walked over a snapshot that holds each node until its turn.
void SceneManager::RemoveFinishedEmitters() {
  SceneNodeLists* lists = scene_->Lists();
  if (lists == nullptr || lists->emitters.Empty()) return;
  const std::vector<Emitter3DSceneNode*> emitters = EmittersOf(lists->emitters);
  for (Emitter3DSceneNode* node : emitters) node->AddRef();
  for (Emitter3DSceneNode* node : emitters) {
    if (node->IsFinished()) node->DetachFromParent();
    node->Release();
  }
}

void SceneManager::SubmitParticles() {
  IRenderer::IScene* scene = scene_->Scene();
  if (scene == nullptr) return;
  scene->SetParticles(static_cast<uint32_t>(particleRecords_.size()), particleRecords_.data());
}

}  // namespace KVR_Scenes
