// Start-up without a renderer or file system, dropping unused resources, leaks at close, and
// the factory's operations that wait for the scene graph.
#include "fixture.h"

// Without a renderer, PostInit returns E_FAIL and logs one fatal entry. The factory then refuses
// its resource, GUI and 2D managers, and the resource pointer is set to null.
TEST_F(ScenesPluginTest, NoRendererFailsPostInitOnce) {
  core.renderer = nullptr;
  EXPECT_EQ(Start(), E_FAIL);
  EXPECT_EQ(logger.CountEntries("Scene plugin: failed to get renderer plugin interface.", LOG_FATAL), 1);
  int entries = 0;
  // Counts Entry records of every level, so any second entry, not only another fatal one, would
  // break the expected 1.
  for (const auto& r : logger.records) entries += r.kind == doubles::LogKind::Entry;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(factory->GetResourceManager(&resources), E_FAIL);
  EXPECT_EQ(resources, nullptr);
  IKVRGUIManager* gui = nullptr;
  IManager2D* manager2D = nullptr;
  EXPECT_EQ(factory->GetGUIManager(&gui), E_FAIL);
  EXPECT_EQ(factory->GetManager2D(&manager2D), E_FAIL);
}

// Without a file system, start-up still succeeds after one fatal entry. Later loads fail with
// E_FAIL and warn in their own words: a png through the texture manager and a kmd through the
// resource manager.
TEST_F(ScenesPluginTest, NoFileSystemLetsLoadsFailPlainly) {
  core.fileSystem = nullptr;
  ASSERT_EQ(Start(), S_OK);
  EXPECT_EQ(logger.CountEntries("Scene plugin: failed to get file system interface.", LOG_FATAL), 1);
  logger.Clear();
  EXPECT_EQ(resources->Load("a.png", "a", nullptr), E_FAIL);
  EXPECT_EQ(resources->Load("a.kmd", "a", nullptr), E_FAIL);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{
                                   "TextureManager:: load texture **a** failed. Error opening file: **a.png**.",
                                   "ResourceManager:: Failed to load **a.kmd** file."}));
}

TEST_F(ResourcesTest, DropUnusedKeepsWhatIsHeldAndTheBuiltIns) {
  // Live count right after start-up, when every counted object was created by the plugin itself.
  const int builtIns = doubles::g_liveObjects;
  fileSystem.files["a.png"] = "x";
  // Both names load the same bytes as two separate textures, so the drop below can free one and
  // keep the other.
  resources->Load("a.png", "held", nullptr);
  resources->Load("a.png", "free", nullptr);
  ITexture* held = nullptr;
  ASSERT_EQ(resources->GetTexture("held", &held), S_OK);
  // Only the texture the test holds survives: the count is builtIns + 1, the held texture.
  EXPECT_EQ(factory->DropUnusedResources(), S_OK);
  EXPECT_EQ(doubles::g_liveObjects, builtIns + 1);  // "free" is gone
  ITexture* texture = nullptr;
  EXPECT_EQ(resources->GetTexture("held", &texture), S_OK);
  texture->Release();
  // The built-ins stay for the scenes loaded later: unknown names still fall back on them.
  logger.Clear();
  // A dropped name still returns S_OK with a not-found warning, giving the built-in "default"
  // texture.
  ASSERT_EQ(resources->GetTexture("free", &texture), S_OK);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"TextureManager: texture **free** not found."});
  char name[64] = {};
  texture->GetName(name);
  EXPECT_STREQ(name, "default");
  texture->Release();
  IMesh* mesh = nullptr;
  IMaterial* material = nullptr;
  ASSERT_EQ(resources->GetMesh("cube", &mesh), S_OK);
  mesh->Release();
  ASSERT_EQ(resources->GetMaterial("default", &material), S_OK);
  material->Release();
  // A second drop after the built-ins were fetched and released leaves the count unchanged, so
  // built-ins are kept even when nobody holds them.
  factory->DropUnusedResources();
  EXPECT_EQ(doubles::g_liveObjects, builtIns + 1);
  held->Release();
}

// Closing while a texture is held logs one leak entry at LOG_LEAKS. started is cleared so TearDown
// does not close the plugin a second time.
TEST_F(ResourcesTest, TextureHeldAtCloseIsOneLeak) {
  ITexture* held = nullptr;
  ASSERT_EQ(resources->GetTexture("default", &held), S_OK);
  KVR_Scenes::ScenesPluginClose();
  started = false;
  EXPECT_EQ(logger.CountEntries("Memory leaks.", LOG_LEAKS), 1);
}

// UnloadScene of an unknown name fails with one warning. The GUI and 2D managers come back without
// an added reference, since Release reports 1 instead of reaching 0.
TEST_F(ResourcesTest, UnknownSceneAndUncountedManagers) {
  EXPECT_EQ(factory->UnloadScene("level", true, true), E_FAIL);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"Failed to unload scene **level**: no such scene."});
  IKVRGUIManager* gui = nullptr;
  IManager2D* manager2D = nullptr;
  ASSERT_EQ(factory->GetGUIManager(&gui), S_OK);
  ASSERT_EQ(factory->GetManager2D(&manager2D), S_OK);
  EXPECT_EQ(gui->Release(), 1u);
  EXPECT_EQ(manager2D->Release(), 1u);
}
