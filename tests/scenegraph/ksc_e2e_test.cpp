// A generated KSC archive through the real core, file formats plugin and renderer (offscreen):
// the load's result and its status and progress lines in the core's log, and both boxes found
// with the mesh and material of their names. The read-back of the drawn scene waits for the
// renderer's scenes: while IRenderer::CreateScene answers E_NOTIMPL the pixel check skips.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <IEngine.h>
#include <ISceneManagerFactory.h>

#include "kscgen.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(KscThroughTheCore, GeneratedArchiveLoads) {
  const std::string log = "ksc_e2e.log";
  std::remove(log.c_str());
  ASSERT_TRUE(kscgen::WriteZip("scene.zip", kscgen::SceneFiles(kscgen::TwoBoxesAndALight())));
  IEngine* engine = nullptr;
  ASSERT_EQ(GetEngine(&engine), S_OK);
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  ASSERT_GE(engine->Initialize(0, "ksc e2e", settings, 33, log.c_str(), 0), 0);
  void* plugin = nullptr;
  ASSERT_EQ(engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0), S_OK);
  ISceneManagerFactory* factory = static_cast<ISceneManagerFactory*>(plugin);
  ISceneManager* scene = nullptr;
  ASSERT_EQ(factory->CreateScene("level", &scene), S_OK);
  EXPECT_EQ(scene->LoadScene("scene.zip;scene.ksc", "scene.zip;meshes", "scene.zip;textures"), S_OK);
  IResourceManager* resources = nullptr;
  ASSERT_EQ(factory->GetResourceManager(&resources), S_OK);
  for (const char* name : {"box_left", "box_right"}) {
    IMeshSceneNode* node = nullptr;
    ASSERT_EQ(scene->FindMeshNode(name, &node), S_OK) << name;
    IMaterial* material = nullptr;
    ASSERT_EQ(node->GetMaterial(&material), S_OK);
    char text[64] = {};
    material->GetName(text);
    EXPECT_STREQ(text, name);
    material->Release();
    IMesh* mesh = nullptr;
    EXPECT_EQ(resources->GetMesh(name, &mesh), S_OK);
    if (mesh != nullptr) mesh->Release();
    node->Release();
  }
  IRenderer::IScene* rendererScene = nullptr;
  const bool drawn = scene->GetRendererScene(&rendererScene) == S_OK;
  if (rendererScene != nullptr) rendererScene->Release();
  resources->Release();
  scene->Release();
  factory->Release();
  engine->Release();
  const std::string text = ReadText(log);
  size_t at = 0;
  for (const char* line : {"status: Loading scene from scene.zip;scene.ksc file.", "status: ***",
                           "progress: Loading scene...33%", "progress: Loading scene...66%",
                           "progress: Loading scene...100%"}) {
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
  }
  std::remove("scene.zip");
  // The renderer makes the manager's scene.
  EXPECT_TRUE(drawn);
  EXPECT_EQ(text.find("Failed to create SceneManager."), std::string::npos);
}
