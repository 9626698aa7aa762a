// A scenes plugin started against the recording doubles with one scene manager "level"; the
// plugin closes after each test, and every renderer object must be gone by then.
#pragma once

#include <cmath>

#include <ISceneManager.h>

#include "fixture.h"

class SceneTest : public ScenesPluginTest {
 protected:
  void SetUp() override {
    ScenesPluginTest::SetUp();
    ASSERT_EQ(Start(), S_OK);
    ASSERT_EQ(factory->CreateScene("level", &scene), S_OK);
    logger.Clear();
  }
  void TearDown() override {
    if (scene != nullptr) scene->Release();
    ScenesPluginTest::TearDown();
    EXPECT_EQ(logger.CountEntries("Memory leaks.", LOG_LEAKS), expectedLeaks);
  }

  // A cube node under the root.
  IMeshSceneNode* Cube(const char* name) {
    IMeshSceneNode* node = nullptr;
    EXPECT_EQ(scene->CreateCube(name, &node), S_OK);
    return node;
  }
  // The recording instance of a node.
  static doubles::FakeInstance* InstanceOf(ISceneNode* node) {
    IRenderer::IInstance* instance = nullptr;
    if (node->GetRendererInstance(&instance) != S_OK) return nullptr;
    instance->Release();
    return dynamic_cast<doubles::FakeInstance*>(instance);
  }
  static KVR_Scenes::Vector4 V(float x, float y, float z, float w = 1.0f) { return KVR_Scenes::Vector4(x, y, z, w); }
  static KVR_Scenes::Vector4 WorldPosition(ISceneNode* node) {
    KVR_Scenes::Vector4 p;
    node->GetWorldPosition(&p);
    return p;
  }

  ISceneManager* scene = nullptr;
  int expectedLeaks = 0;
};

#define EXPECT_VEC3_NEAR(v, ex, ey, ez, tolerance) \
  do {                                             \
    const KVR_Scenes::Vector4 vec_ = (v);          \
    EXPECT_NEAR(vec_.x, (ex), (tolerance));        \
    EXPECT_NEAR(vec_.y, (ey), (tolerance));        \
    EXPECT_NEAR(vec_.z, (ez), (tolerance));        \
  } while (0)
