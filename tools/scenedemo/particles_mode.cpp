// The particles mode: one volume effect in the scene, which the scene manager steps, draws and
// removes once it has ended.
#include "particles_mode.h"

#include "demo_mode.h"

namespace {

using namespace particles_demo;

ICameraSceneNode* g_camera = nullptr;
bool g_gone = false;

bool Create(DemoScene& demo) {
  IResourceManager* resources = nullptr;
  demo.factory->GetResourceManager(&resources);
  if (!DemoCheck(demo, resources->Load(kEffectFile, "volume", nullptr), "loading the effect")) return false;
  IEmitter3DSceneNode* emitter = nullptr;
  if (!DemoCheck(demo, demo.scene->CreateEmitter3DNode("burst", "volume", &emitter), "CreateEmitter3DNode"))
    return false;
  const KVR_Scenes::Vector4 at(kEmitter[0], kEmitter[1], kEmitter[2], 1.0f);
  emitter->SetPosition(&at);
  emitter->SetSpeed(kSpeed);
  emitter->SetVisible(true);
  // The scene holds the node until its effect has ended.
  emitter->Release();
  if (!DemoCheck(demo, demo.scene->CreateCamera("camera", &g_camera), "CreateCamera")) return false;
  const KVR_Scenes::Vector4 eye(kEye[0], kEye[1], kEye[2], 1.0f), origin(0.0f, 0.0f, 0.0f, 1.0f);
  g_camera->SetPosition(&eye);
  g_camera->LookAt(&origin);
  demo.scene->SetActiveCamera(g_camera);
  g_gone = false;
  return true;
}

// True while a child of the scene is an emitter node.
bool HasEmitter(ISceneManager* scene) {
  ISceneNodeIterator* children = nullptr;
  if (FAILED(scene->GetChildIterator(&children))) return false;
  bool found = false;
  while (!found && children->Next() == S_OK) {
    IKVRObject* child = nullptr;
    int type = 0;
    if (SUCCEEDED(children->GetObject(&child))) {
      child->GetType(&type);
      child->Release();
    }
    found = type == 14;
  }
  children->Release();
  return found;
}

void Update(DemoScene& demo, float) {
  if (g_gone || HasEmitter(demo.scene)) return;
  g_gone = true;
  demo.logger->Write(kGoneLine, LOG_NOTICE);
}

void Destroy() { SafeRelease(g_camera); }

}  // namespace

const DemoMode kParticlesMode = {"particles", Create, Update, Destroy};
