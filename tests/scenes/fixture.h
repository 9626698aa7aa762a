// A scenes plugin started through its exports against the doubles, and closed after each test;
// every renderer object must be gone by then.
#pragma once

#include <gtest/gtest.h>

#include <ISceneManagerFactory.h>

#include "doubles.h"
#include "plugin_entry.h"

class ScenesPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doubles::g_liveObjects = 0;
    core.renderer = &renderer;
    core.fileSystem = &fileSystem;
  }
  void TearDown() override {
    if (started) KVR_Scenes::ScenesPluginClose();
    EXPECT_EQ(doubles::g_liveObjects, 0);
    EXPECT_EQ(renderer.refs, 1);
    EXPECT_EQ(fileSystem.refs, 1);
    EXPECT_EQ(core.refs, 1);
    EXPECT_EQ(logger.refs, 1);
  }

  // Create, attach and post-initialise; the result of PluginPostInit.
  HRESULT Start() {
    void* main = nullptr;
    EXPECT_EQ(KVR_Scenes::ScenesPluginCreate(&main), S_OK);
    factory = static_cast<ISceneManagerFactory*>(main);
    EXPECT_EQ(factory->SetCore(&core), S_OK);
    EXPECT_EQ(factory->SetLogger(&logger), S_OK);
    started = true;
    const HRESULT result = KVR_Scenes::ScenesPluginPostInit();
    if (SUCCEEDED(result)) {
      EXPECT_EQ(factory->GetResourceManager(&resources), S_OK);
    }
    return result;
  }

  // A texture's current reference count, through AddRef and Release.
  static int32_t Refs(IUnknown* object) {
    object->AddRef();
    return static_cast<int32_t>(object->Release());
  }

  doubles::FakeLogger logger;
  doubles::FakeFileSystem fileSystem;
  doubles::FakeRenderer renderer;
  doubles::FakeCore core;
  ISceneManagerFactory* factory = nullptr;
  IResourceManager* resources = nullptr;
  bool started = false;
};

// Started and ready for each test.
class ResourcesTest : public ScenesPluginTest {
 protected:
  void SetUp() override {
    ScenesPluginTest::SetUp();
    ASSERT_EQ(Start(), S_OK);
    logger.Clear();
  }
};
