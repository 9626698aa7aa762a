// The scenes plugin as the real core loads it, beside the real renderer, input and file formats
// plugins (offscreen): files reach the resource manager through the core's file system and the
// zip handler, and the plugin closes without leak reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <IEngine.h>
#include <ISceneManagerFactory.h>

#include "ff_fixtures.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(ScenesThroughTheCore, ArchiveFilesReachTheManagers) {
  const std::string zip = "scenes_e2e.zip", log = "scenes_e2e.log";
  ff_fixtures::KmdOptions options;
  options.material = true;
  ASSERT_TRUE(ff_fixtures::WriteZip(zip, {{"box.kmd", ff_fixtures::CubeKmd(options), true}}));
  std::remove(log.c_str());

  IEngine* engine = nullptr;
  ASSERT_EQ(GetEngine(&engine), S_OK);
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  ASSERT_GE(engine->Initialize(0, "scenes e2e", settings, 33, log.c_str(), 0), 0);
  void* plugin = nullptr;
  ASSERT_EQ(engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0), S_OK);
  ISceneManagerFactory* factory = static_cast<ISceneManagerFactory*>(plugin);
  IResourceManager* resources = nullptr;
  ASSERT_EQ(factory->GetResourceManager(&resources), S_OK);

  EXPECT_EQ(resources->Load((zip + ";box.kmd").c_str(), "box", nullptr), S_OK);
  IMesh* mesh = nullptr;
  ASSERT_EQ(resources->GetMesh("box", &mesh), S_OK);
  KVR_Scenes::BoundingBox box;
  mesh->GetBoundingBox(&box);
  EXPECT_EQ(box.max.x, 1.0f);
  EXPECT_EQ(box.min.z, -1.0f);
  mesh->Release();
  IMaterial* material = nullptr;
  ASSERT_EQ(resources->GetMaterial("box", &material), S_OK);
  char name[8];
  material->GetName(name);
  EXPECT_STREQ(name, "box");
  material->Release();

  // A missing archive entry is an open failure, not a texture the renderer cannot make.
  EXPECT_EQ(resources->Load((zip + ";missing.png").c_str(), "tex", nullptr), E_FAIL);
  factory->Release();
  engine->Release();

  const std::string text = ReadText(log);
  EXPECT_NE(text.find("ResourceManager created successfuly."), std::string::npos);
  EXPECT_NE(text.find("TextureManager:: load texture **tex** failed. Error opening file: **" + zip + ";missing.png**."),
            std::string::npos);
  EXPECT_EQ(text.find("Memory leaks."), std::string::npos);
}
