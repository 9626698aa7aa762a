// Particle emitter nodes in scenes: the manager's stepping of their clocks and idle time, their
// drawing and removal, their scale and placement, their creation from loaded effects, and the
// billboards of a real volume effect handed to the renderer scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <IEmitter3DSceneNode.h>

#include "Particles/EmitterRes.h"
#include "SceneGraph/Emitter3DSceneNode.h"
#include "SceneGraph/SceneManager.h"
#include "SceneManagerFactory.h"
#include "fake_instance.h"
#include "fx_effects.h"
#include "scene_doubles.h"
#include "scene_fixture.h"
#include "volume_effect.h"

namespace {

using KVR_Scenes::Emitter3DSceneNode;
using KVR_Scenes::SceneManager;

class EmitterNodeTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    manager = dynamic_cast<SceneManager*>(scene);
    ASSERT_NE(manager, nullptr);
  }
  // A node over a recording volume instance under the root; the caller's reference.
  Emitter3DSceneNode* Node(const char* name, fx::FakeInstance* instance, bool active = true) {
    instance->volume = true;
    IEmitter3DSceneNode* node = nullptr;
    EXPECT_EQ(manager->AddEmitterNode(name, instance, nullptr, &node), S_OK);
    if (active) node->SetVisible(true);
    return dynamic_cast<Emitter3DSceneNode*>(node);
  }
  bool Listed(const char* name) {
    bool found = false;
    ISceneNodeIterator* children = nullptr;
    if (scene->GetChildIterator(&children) != S_OK) return false;
    while (children->Next() == S_OK) {
      IKVRObject* child = nullptr;
      children->GetObject(&child);
      int type = 0;
      child->GetType(&type);
      if (type == 14 && KVR_Scenes::NameOf(child) == name) found = true;
      child->Release();
    }
    children->Release();
    return found;
  }
  void LoadEffect(const char* resource, const GlowTools::File& file) {
    fileSystem.files[std::string(resource) + ".glow"] = fx::Bytes(file);
    ASSERT_EQ(resources->Load((std::string(resource) + ".glow").c_str(), resource, nullptr), S_OK);
  }
  doubles::FakeScene* RendererScene() { return renderer.scenes.at(0); }

  SceneManager* manager = nullptr;
};

TEST_F(EmitterNodeTest, UpdateTimeIsCutIntoStepsScaledByTheSpeed) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float dt, speed;
    std::vector<float> steps;  // the dt of every Update, in order
  };
  const Case cases[] = {
      {2.5f, 0.5f, {0.5f, 0.5f, 0.25f}},
      {1.0f, 1.0f, {1.0f}},
      {0.25f, 1.0f, {0.25f}},
      {0.0f, 1.0f, {}},
      {-1.0f, 1.0f, {}},
      {std::nanf(""), 1.0f, {}},
  };
  for (const Case& c : cases) {
    auto* instance = new fx::FakeInstance();
    Emitter3DSceneNode* node = Node("e", instance);
    node->SetSpeed(c.speed);
    const KVR_Scenes::Vector4 at = V(1, 2, 3);
    node->SetPosition(&at);
    scene->Update(c.dt);
    const auto moves = instance->Calls("MoveParticles"), updates = instance->Calls("Update");
    ASSERT_EQ(updates.size(), c.steps.size()) << c.dt;
    ASSERT_EQ(moves.size(), c.steps.size()) << c.dt;
    float time = 0.0f;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_FLOAT_EQ(updates[i].dt, c.steps[i]) << c.dt;
      EXPECT_FLOAT_EQ(moves[i].dt, c.steps[i]) << c.dt;
      EXPECT_FLOAT_EQ(updates[i].time, time) << c.dt;
      // Emitted at the node's world position.
      EXPECT_EQ(updates[i].x, 1.0f);
      EXPECT_EQ(updates[i].y, 2.0f);
      time += c.steps[i];
    }
    EXPECT_FLOAT_EQ(node->GetTime(), time) << c.dt;
    // Drawn once whatever the time, the moves of a step before its simulation.
    EXPECT_EQ(instance->Calls("RenderAll").size(), 1u) << c.dt;
    if (!c.steps.empty()) {
      EXPECT_EQ(instance->calls[0].call, "MoveParticles");
    }
    node->DetachFromParent();
    node->Release();
  }
  EXPECT_TRUE(logger.Warnings().empty());

  // A huge or infinite time is cut to 1000 steps with a warning.
  auto* instance = new fx::FakeInstance();
  Emitter3DSceneNode* node = Node("e", instance);
  scene->Update(inf);
  EXPECT_EQ(instance->Calls("Update").size(), 1000u);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"SceneManager: update time **inf** cut to 1000 steps."});
  node->Release();
}

TEST_F(EmitterNodeTest, IdleNodesLeaveAfterThreeUnitsAtTheirSpeed) {
  auto* idle = new fx::FakeInstance();
  auto* hidden = new fx::FakeInstance();
  auto* paused = new fx::FakeInstance();
  auto* busy = new fx::FakeInstance();
  bool idleGone = false;
  idle->deleted = &idleGone;
  for (fx::FakeInstance* instance : {idle, hidden, paused}) instance->particles = false;
  // The client lets go of the first node: the tree and the list hold it alone.
  Node("idle", idle)->Release();
  Emitter3DSceneNode* hiddenNode = Node("hidden", hidden, false);
  Emitter3DSceneNode* pausedNode = Node("paused", paused);
  Emitter3DSceneNode* busyNode = Node("busy", busy);
  hiddenNode->SetSpeed(0.5f);  // idle 1.5 of its 1.5 after three units
  pausedNode->SetSpeed(0.0f);

  scene->Update(2.9f);
  EXPECT_FLOAT_EQ(hiddenNode->GetIdleTime(), 1.45f);
  for (const char* name : {"idle", "hidden", "paused", "busy"}) EXPECT_TRUE(Listed(name)) << name;
  scene->Update(0.125f);
  // The first node and the one after it go in the same update, drawn or not.
  EXPECT_TRUE(idleGone);
  EXPECT_FALSE(Listed("idle"));
  EXPECT_FALSE(Listed("hidden"));
  EXPECT_TRUE(Listed("busy"));
  EXPECT_FLOAT_EQ(busyNode->GetTime(), 3.025f);
  EXPECT_EQ(busyNode->GetIdleTime(), 0.0f);
  // Paused: its clocks stand still, its effect is not stepped, and it stays.
  EXPECT_TRUE(Listed("paused"));
  EXPECT_EQ(pausedNode->GetIdleTime(), 0.0f);
  EXPECT_TRUE(paused->Calls("Update").empty());

  // Particles reset the idle clock.
  busy->particles = false;
  scene->Update(2.0f);
  busy->particles = true;
  scene->Update(1.0f);
  EXPECT_EQ(busyNode->GetIdleTime(), 0.0f);
  EXPECT_TRUE(Listed("busy"));

  // An update of no time still runs the removal test: two idle units are enough at speed 0.5.
  busy->particles = false;
  scene->Update(2.0f);
  EXPECT_TRUE(Listed("busy"));
  busyNode->SetSpeed(0.5f);
  scene->Update(0.0f);
  EXPECT_FALSE(Listed("busy"));
  for (Emitter3DSceneNode* node : {hiddenNode, pausedNode, busyNode}) node->Release();
}

TEST_F(EmitterNodeTest, VisibilityDrawsAndSpeedScaleAndPlacementReachTheEffect) {
  auto* instance = new fx::FakeInstance();
  Emitter3DSceneNode* node = Node("e", instance, false);
  scene->Update(0.5f);
  EXPECT_TRUE(instance->Calls("RenderAll").empty());  // not drawn before SetVisible(true)
  EXPECT_EQ(instance->Calls("Update").size(), 1u);
  EXPECT_EQ(node->SetVisible(true), S_OK);
  scene->Update(0.5f);
  EXPECT_EQ(instance->Calls("RenderAll").size(), 1u);
  EXPECT_EQ(node->SetVisible(false), S_OK);
  scene->Update(0.5f);
  EXPECT_EQ(instance->Calls("RenderAll").size(), 1u);  // stepped, not drawn
  EXPECT_EQ(instance->Calls("Update").size(), 3u);

  EXPECT_EQ(node->SetSpeed(-2.0f), S_OK);
  EXPECT_EQ(node->GetSpeed(), 2.0f);

  // Particles arrive in world space: the library draws them untransformed, and its scale acts
  // about the node's world position through its offset, (1 - s) times that position.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(instance->transform[i][j], i == j ? 1.0f : 0.0f);
  const KVR_Scenes::Vector4 scale = V(1, 2, 6), at = V(2, -1, 4);
  EXPECT_EQ(node->SetScale(&scale), S_OK);
  EXPECT_EQ(instance->scale, 3.0f);
  EXPECT_EQ(node->SetPosition(&at), S_OK);
  EXPECT_VEC3_NEAR(KVR_Scenes::Vector4(instance->offset[0], instance->offset[1], instance->offset[2], 1), -4, 2, -8,
                   1e-6f);
  EXPECT_EQ(node->SetUniformScale(0.5f), S_OK);
  EXPECT_EQ(instance->scale, 0.5f);
  EXPECT_VEC3_NEAR(KVR_Scenes::Vector4(instance->offset[0], instance->offset[1], instance->offset[2], 1), 1, -0.5f,
                   2, 1e-6f);
  node->Release();
}

TEST_F(EmitterNodeTest, OnlyVolumeEffectsBecomeNodes) {
  IEmitter3DSceneNode* node = nullptr;
  EXPECT_EQ(scene->CreateEmitter3DNode("e", "missing", &node), E_FAIL);
  EXPECT_EQ(node, nullptr);

  LoadEffect("flat", fx::Burst("flat", 1, 10, false));
  logger.Clear();
  EXPECT_EQ(scene->CreateEmitter3DNode("e", "flat", &node), E_FAIL);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"Failed to create Emitter3DSceneNode **e**. It is not volume."});
  EXPECT_EQ(node, nullptr);

  // Built without the manager's tests, the node logs and keeps no effect.
  logger.Clear();
  auto* flat = new fx::FakeInstance();
  bool deleted = false;
  flat->deleted = &deleted;
  IEmitter3DSceneNode* made = nullptr;
  EXPECT_EQ(manager->AddEmitterNode("n", flat, nullptr, &made), S_OK);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(logger.CountEntries("Failed to create Emitter3DSceneNode **n**. It is not volume.", LOG_ERROR), 1);
  made->Release();
  EXPECT_EQ(manager->AddEmitterNode("m", nullptr, nullptr, &made), S_OK);
  EXPECT_EQ(logger.CountEntries("Failed to create Emitter3DSceneNode **m**.", LOG_ERROR), 1);
  scene->Update(1.0f);
  made->Release();
}

TEST_F(EmitterNodeTest, AVolumeEffectBecomesBillboardsUntilItEnds) {
  using GlowTools::VolumeEffect;
  LoadEffect("volume", GlowTools::VolumeTestEffect());
  IEmitter3DSceneNode* node = nullptr;
  ASSERT_EQ(scene->CreateEmitter3DNode("burst", "volume", &node), S_OK);
  const KVR_Scenes::Vector4 at = V(5, 0, -2);
  node->SetPosition(&at);
  node->SetVisible(true);
  // The node holds the effect: removing the resource leaves its file alive.
  EXPECT_EQ(resources->RemoveParticleEmitter("volume"), S_OK);

  doubles::FakeScene* rendererScene = RendererScene();
  auto* factory = KVR_Scenes::SceneManagerFactory::GetInstance();
  for (int frame = 0; frame < 10; ++frame) scene->Update(0.05f);
  EXPECT_EQ(factory->m_b3DParticles, 0);
  EXPECT_EQ(factory->m_pParticleSceneManager, nullptr);
  const std::vector<IRenderer::BillboardRecord>& records = manager->Billboards();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(rendererScene->particles.size(), records.size());
  IRenderer::ITexture2D* white = records[0].texture;
  ASSERT_NE(white, nullptr);
  for (const IRenderer::BillboardRecord& r : records) {
    EXPECT_EQ(r.texture, white);
    EXPECT_EQ(r.additive, 1);
    EXPECT_NEAR(r.width, VolumeEffect::kEdge, 1e-4f);
    EXPECT_NEAR(r.height, VolumeEffect::kEdge, 1e-4f);
    EXPECT_EQ(r.r + r.g + r.b, 3.0f);
    const float distance = std::hypot(r.x - 5.0f, r.y, r.z + 2.0f);
    EXPECT_LE(distance, VolumeEffect::kRadius + 0.05f);
  }
  // One reference for each of the manager's records and one for each of the scene's copies.
  const int32_t held = Refs(white), billboards = int32_t(records.size());
  EXPECT_GE(held, 2 * billboards);

  // After the emission span and the last particle's life, the scene gets no billboard, and
  // three units later the node is gone.
  for (int frame = 0; frame < 30; ++frame) scene->Update(0.05f);
  EXPECT_TRUE(manager->Billboards().empty());
  EXPECT_EQ(rendererScene->particleCounts.back(), 0u);
  EXPECT_EQ(Refs(white), held - 2 * billboards);
  EXPECT_TRUE(Listed("burst"));
  for (int frame = 0; frame < 4; ++frame) scene->Update(1.0f);
  EXPECT_FALSE(Listed("burst"));
  node->Release();
}

// The volume effect sent along +x only: no spread, every particle at the elevation of the
// library's horizontal plane.
GlowTools::File AlongX() {
  GlowTools::File file = GlowTools::VolumeTestEffect();
  GlowTools::Emitter& emitter = file.emitters.at(0);
  emitter[GlowParticles::kEmissionSpread] = GlowTools::Curve::Const(0.0f);
  const float level = 3.1415f - 1.5707964f;  // the library's pitch is 3.1415 minus the elevation
  emitter.layers.at(0)[GlowParticles::kElevationMin] = GlowTools::Curve::Const(level);
  emitter.layers.at(0)[GlowParticles::kElevationMax] = GlowTools::Curve::Const(level);
  return file;
}

TEST_F(EmitterNodeTest, ATurnedNodeTurnsItsParticles) {
  LoadEffect("along_x", AlongX());
  // One node turned a quarter about y itself, one below a parent turned so: +x becomes -z.
  const KVR_Scenes::Vector4 quarter = V(0, 1.5707964f, 0), own = V(5, 0, -2), parentAt = V(-5, 0, 0);
  IEmitter3DSceneNode* turned = nullptr;
  ASSERT_EQ(scene->CreateEmitter3DNode("turned", "along_x", &turned), S_OK);
  turned->SetPosition(&own);
  turned->SetRotation(&quarter);
  IMeshSceneNode* parent = Cube("parent");
  parent->SetPosition(&parentAt);
  parent->SetRotation(&quarter);
  IEmitter3DSceneNode* below = nullptr;
  ASSERT_EQ(scene->CreateEmitter3DNode("below", "along_x", &below), S_OK);
  below->DetachFromParent();
  ASSERT_EQ(parent->AttachChild(below), S_OK);
  for (IEmitter3DSceneNode* node : {turned, below}) node->SetVisible(true);
  for (int frame = 0; frame < 10; ++frame) scene->Update(0.05f);
  const std::vector<IRenderer::BillboardRecord>& records = manager->Billboards();
  ASSERT_FALSE(records.empty());
  float furthest[2] = {0.0f, 0.0f};
  for (const IRenderer::BillboardRecord& r : records) {
    const int which = r.x > 0.0f ? 0 : 1;
    const float ox = which == 0 ? 5.0f : -5.0f, oz = which == 0 ? -2.0f : 0.0f;
    EXPECT_NEAR(r.x, ox, 1e-3f) << which;
    EXPECT_NEAR(r.y, 0.0f, 1e-3f) << which;
    EXPECT_LE(r.z, oz + 1e-3f) << which;
    furthest[which] = std::max(furthest[which], oz - r.z);
  }
  for (float distance : furthest) EXPECT_GT(distance, 0.2f);
  below->Release();
  parent->Release();
  turned->Release();
}

TEST_F(EmitterNodeTest, TeardownReleasesTheBillboardsAndTheEffect) {
  LoadEffect("volume", GlowTools::VolumeTestEffect());
  IEmitter3DSceneNode* node = nullptr;
  ASSERT_EQ(scene->CreateEmitter3DNode("burst", "volume", &node), S_OK);
  node->SetVisible(true);
  node->Release();
  scene->Update(0.1f);
  ASSERT_FALSE(manager->Billboards().empty());
  EXPECT_EQ(factory->UnloadScene("level", false, true), S_OK);
  scene->Release();
  scene = nullptr;
  // The plugin's close checks that every renderer object, textures included, is gone.
}

}  // namespace
