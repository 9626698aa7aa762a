// The plugin's exports and factory, the resource manager's image path and the texture manager.
#include "fixture.h"

#include <cstring>

#include "TextureManager.h"

using doubles::LogKind;

// The record is filled with 0xAB first, so any field the function leaves unwritten would fail the
// checks; the function returns the pointer it was given.
TEST(ScenesPlugin, InformationRecord) {
  PluginInfo info;
  std::memset(&info, 0xAB, sizeof info);
  EXPECT_EQ(KVR_Scenes::ScenesPluginInfomation(&info), &info);
  EXPECT_EQ(info.kind, 4);
  EXPECT_STREQ(info.name, "KVR_Scenes_plugin");
  EXPECT_STREQ(info.vendor, "Tallowmere");
  EXPECT_STREQ(info.version, "0.2");
  EXPECT_STREQ(info.description, "High level KVR user interface.");
  EXPECT_EQ(info.id, GUID_NULL);
}

// The plugin object is a single instance whose reference count is not kept: a second create
// returns the same pointer, and AddRef and Release both answer 1.
TEST_F(ScenesPluginTest, CreateTwiceGivesTheSameUncountedObject) {
  ASSERT_EQ(Start(), S_OK);
  void* again = nullptr;
  EXPECT_EQ(KVR_Scenes::ScenesPluginCreate(&again), S_OK);
  EXPECT_EQ(again, factory);
  // A null output pointer is reported as E_OUTOFMEMORY and not as an invalid argument.
  EXPECT_EQ(KVR_Scenes::ScenesPluginCreate(nullptr), E_OUTOFMEMORY);
  // Three releases would destroy a counted object; here each returns 1 and the resource manager
  // still works afterwards.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(factory->Release(), 1u);
  EXPECT_EQ(factory->AddRef(), 1u);
  // The attached interfaces survived the second call.
  ITexture* texture = nullptr;
  EXPECT_EQ(resources->GetTexture("default", &texture), S_OK);
  texture->Release();
  // Null core and logger pointers are refused once the plugin is attached.
  EXPECT_EQ(factory->SetCore(nullptr), E_FAIL);
  EXPECT_EQ(factory->SetLogger(nullptr), E_FAIL);
  void* wrong = nullptr;
  // Asking the factory for an interface it does not have logs exactly one error.
  EXPECT_EQ(factory->QueryInterface(IID_IMesh, &wrong), E_NOINTERFACE);
  EXPECT_EQ(logger.CountEntries("Failed to query interface.", LOG_ERROR), 1);
  IEventSystem* events = nullptr;
  EXPECT_EQ(factory->GetEventSystem(&events), S_OK);
  EXPECT_NE(events, nullptr);
}

// Start-up logs each manager's notice, with the resource manager's last, and the built-in texture
// is the first texture the renderer creates.
TEST_F(ScenesPluginTest, StartUpNoticesAndTheDefaultTexture) {
  ASSERT_EQ(Start(), S_OK);
  const std::vector<std::string> expected = {
      "TextureManager created successfuly.", "MaterialManager created successfuly.",
      "MeshManager created successfuly.",    "FontManager created successfuly.",
      "VectorsManager created successfuly.", "ResourceManager created successfuly."};
  EXPECT_EQ(logger.Texts(LogKind::Info), expected);
  ASSERT_GE(renderer.createdDescs.size(), 1u);
  const Texture2DDesc& desc = renderer.createdDescs[0];
  EXPECT_EQ(desc.width, 2u);
  EXPECT_EQ(desc.height, 2u);
  EXPECT_EQ(desc.mipLevels, 1u);
  EXPECT_EQ(desc.format, 5u);
  // The pitch is 2 pixels * 4 bytes = 8 bytes per row.
  EXPECT_EQ(renderer.createdPitches[0], 8u);
  // A red and white checker as bytes R, G, B, A, alpha 0.
  const uint8_t pixels[16] = {255, 0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 0, 0, 0};
  ASSERT_EQ(renderer.created[0]->pixels.size(), 16u);
  EXPECT_EQ(std::memcmp(renderer.created[0]->pixels.data(), pixels, 16), 0);
  int width = 0, height = 0;
  ITexture* texture = nullptr;
  ASSERT_EQ(resources->GetTexture("default", &texture), S_OK);
  texture->GetWidth(&width);
  texture->GetHeight(&height);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  texture->Release();
  char name[32];
  resources->GetName(name);
  EXPECT_STREQ(name, "ResourceManager");
  // SetName has no effect, so the manager keeps its fixed name.
  resources->SetName("other");
  resources->GetName(name);
  EXPECT_STREQ(name, "ResourceManager");
  EXPECT_EQ(resources->AddRef(), 1u);
  EXPECT_EQ(resources->Release(), 1u);
}

// A second Load under a name that is already taken returns S_OK but does nothing, so only the
// first file is opened and passed to the renderer.
TEST_F(ResourcesTest, LoadsAnImageOnceUnderItsName) {
  fileSystem.files["data.zip;cursor.png"] = "png bytes";
  EXPECT_EQ(resources->Load("data.zip;cursor.png", "tex_cursor", nullptr), S_OK);
  EXPECT_EQ(resources->Load("data.zip;other.png", "tex_cursor", nullptr), S_OK);
  EXPECT_EQ(renderer.fileDataCalls, 1);
  EXPECT_EQ(fileSystem.opens, std::vector<std::string>{"data.zip;cursor.png"});
  // Without load parameters, the renderer is given no texture description.
  EXPECT_EQ(renderer.fileDataHadDesc, std::vector<bool>{false});
  ITexture* texture = nullptr;
  ASSERT_EQ(resources->GetTexture("tex_cursor", &texture), S_OK);
  int width = 0, height = 0;
  texture->GetWidth(&width);
  texture->GetHeight(&height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 69);

  // Draw with alpha 255 gives a white sprite at full opacity and full texture size, with no
  // rotation, pivot or source rectangle.
  EXPECT_EQ(texture->Draw(10, 20, 255), S_OK);
  ASSERT_EQ(renderer.sprites.size(), 1u);
  const IRenderer::Sprite2DRecord& r = renderer.sprites[0];
  EXPECT_EQ(r.head.r, 1.0f);
  EXPECT_EQ(r.head.a, 1.0f);
  EXPECT_EQ(r.head.x, 10);
  EXPECT_EQ(r.head.y, 20);
  EXPECT_EQ(r.head.angle, 0.0f);
  EXPECT_EQ(r.head.pivot, nullptr);
  EXPECT_EQ(r.width, 64);
  EXPECT_EQ(r.height, 69);
  EXPECT_EQ(r.modulateAlpha, 1);
  EXPECT_EQ(r.additive, 0);
  EXPECT_EQ(r.sourceRect, nullptr);
  EXPECT_NE(r.texture, nullptr);

  const uint8_t red[3] = {255, 0, 0};
  const KVR_Scenes::Point pivot(3, 4);
  // The colour bytes 255, 0, 0 become r = 1 and g = 0, an alpha of 0 becomes a = 0, and the pivot
  // is passed as the floats 3 and 4.
  EXPECT_EQ(texture->DrawEx(1, 2, 30, 40, red, 0, 0.5f, &pivot), S_OK);
  EXPECT_EQ(texture->DrawEx(1, 2, 30, 40, red, 0, 0.5f, nullptr), S_OK);
  ASSERT_EQ(renderer.sprites.size(), 3u);
  EXPECT_EQ(renderer.sprites[1].head.r, 1.0f);
  EXPECT_EQ(renderer.sprites[1].head.g, 0.0f);
  EXPECT_EQ(renderer.sprites[1].head.a, 0.0f);
  EXPECT_EQ(renderer.sprites[1].head.angle, 0.5f);
  EXPECT_EQ(renderer.sprites[1].width, 30);
  EXPECT_EQ(renderer.spritePivots[1], (std::vector<float>{3.0f, 4.0f}));
  // A null pivot leaves the pivot record of that sprite empty.
  EXPECT_TRUE(renderer.spritePivots[2].empty());
  texture->Release();
  EXPECT_TRUE(logger.Warnings().empty());
}

// Texture load parameters, here with mipLevels of -1, make the manager pass a description to the
// renderer.
TEST_F(ResourcesTest, TextureOptionsGiveADescription) {
  fileSystem.files["a.png"] = "x";
  TextureLoadParams params = {};
  params.kind = LOAD_PARAMS_TEXTURE;
  params.mipLevels = -1;
  EXPECT_EQ(resources->Load("a.png", "a", &params), S_OK);
  EXPECT_EQ(renderer.fileDataHadDesc, std::vector<bool>{true});
}

// Each failing step returns E_FAIL and logs one warning, and nothing from the failed load stays
// alive.
TEST_F(ResourcesTest, LoadFailuresWarnAndReleaseTheFile) {
  struct Case {
    const char* path;
    bool failSize, failCreate;
    std::string warning;
  };
  const Case cases[] = {
      {"missing.png", false, false, "TextureManager:: load texture **t** failed. Error opening file: **missing.png**."},
      {"a.png", true, false, "TextureManager:: load texture **t** failed. Unknown size of file: **a.png**."},
      {"a.png", false, true, "TextureManager:: load texture **t** failed: Error creating texture: **a.png**."},
  };
  fileSystem.files["a.png"] = "x";
  for (const Case& c : cases) {
    logger.Clear();
    fileSystem.failSize = c.failSize;
    renderer.failFileData = c.failCreate;
    EXPECT_EQ(resources->Load(c.path, "t", nullptr), E_FAIL) << c.path;
    EXPECT_EQ(logger.Warnings(), std::vector<std::string>{c.warning});
    // Only the built-in texture, the built-in material and that material's one stage remain alive
    // after each failure.
    EXPECT_EQ(doubles::g_liveObjects, 1 + 1 + 1) << "only default texture, material and its stage remain";
  }
  logger.Clear();
  KVR_Scenes::TextureManager* textures = KVR_Scenes::TextureManager::GetInstance();
  // The path "NONE" and an empty path are refused without a warning and without opening a file, so
  // the open count stays at the three from the cases above.
  EXPECT_EQ(textures->Load("NONE", "t", nullptr), E_FAIL);
  EXPECT_EQ(textures->Load("", "t", nullptr), E_FAIL);
  EXPECT_TRUE(logger.records.empty());
  EXPECT_EQ(fileSystem.opens.size(), 3u);
}

// Only a lower-case extension marks an image, so "Cursor.PNG" goes to the general loader, is never
// opened, and fails with the resource manager's warning.
TEST_F(ResourcesTest, ExtensionsAreCaseSensitive) {
  fileSystem.files["data.zip;Cursor.PNG"] = "x";
  EXPECT_EQ(resources->Load("data.zip;Cursor.PNG", "c", nullptr), E_FAIL);
  EXPECT_EQ(fileSystem.loads, std::vector<std::string>{"data.zip;Cursor.PNG"});
  EXPECT_TRUE(fileSystem.opens.empty());
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"ResourceManager:: Failed to load **data.zip;Cursor.PNG** file."});
  // ".glow" alone is no effect file; "a.glow" is (and fails plainly without the particle library).
  logger.Clear();
  // ".glow" is passed to the general loader, which raises the count of loads to 2, while "a.glow"
  // fails without reaching it.
  EXPECT_EQ(resources->Load(".glow", "g", nullptr), E_FAIL);
  EXPECT_EQ(fileSystem.loads.size(), 2u);
  EXPECT_EQ(resources->Load("a.glow", "g", nullptr), E_FAIL);
  EXPECT_EQ(fileSystem.loads.size(), 2u);
}

// A lookup of an unknown name returns the default texture and adds the same single reference that
// a direct lookup does.
TEST_F(ResourcesTest, GetRemoveAndTheDefaultFallback) {
  ITexture* texture = nullptr;
  ASSERT_EQ(resources->GetTexture("default", &texture), S_OK);
  const int32_t before = Refs(texture);
  texture->Release();
  EXPECT_EQ(resources->GetTexture("nope", &texture), S_OK);
  char name[16];
  texture->GetName(name);
  EXPECT_STREQ(name, "default");
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"TextureManager: texture **nope** not found."});
  EXPECT_EQ(Refs(texture), before);
  texture->Release();
  // The built-in texture cannot be removed; an unknown name returns 1, and a loaded texture
  // returns S_OK.
  EXPECT_EQ(resources->RemoveTexture("default"), E_FAIL);
  EXPECT_EQ(resources->RemoveTexture("nope"), 1);
  fileSystem.files["a.png"] = "x";
  resources->Load("a.png", "a", nullptr);
  EXPECT_EQ(resources->RemoveTexture("a"), S_OK);
}

TEST_F(ResourcesTest, PixelTexturesAndTransferImages) {
  KVR_Scenes::TextureManager* textures = KVR_Scenes::TextureManager::GetInstance();
  const uint32_t pixels[6] = {};
  EXPECT_EQ(textures->CreateFromPixels(pixels, 3, 2, "glow_texture0"), S_OK);
  // The pitch is 3 pixels * 4 bytes = 12 bytes per row.
  EXPECT_EQ(renderer.createdPitches.back(), 12u);
  EXPECT_EQ(textures->CreateFromPixels(pixels, 3, 2, "glow_texture0"), S_OK);  // the first stays
  renderer.failCreateTextures = true;
  // When the renderer fails to create the texture, the manager returns E_FAIL and logs an error
  // rather than a warning.
  EXPECT_EQ(textures->CreateFromPixels(pixels, 3, 2, "x"), E_FAIL);
  EXPECT_EQ(logger.CountEntries("TextureManager: failed to create **x** texture.", LOG_ERROR), 1);

  // Two texture items under one name: the resource is named N + the item's number, the later wins.
  IFileTransfer* transfer = doubles::MakeTransfer({{RESOURCE_KIND_TEXTURE, 0}, {RESOURCE_KIND_TEXTURE, 7}});
  EXPECT_EQ(textures->AddImages(transfer, "N", nullptr), S_OK);
  EXPECT_EQ(textures->AddImages(transfer, "N", nullptr), S_OK);
  transfer->Release();
  // Get returns a counted reference, which is released two lines below.
  KVR_Scenes::CTexture* n = textures->Get("N");
  EXPECT_EQ(n->GetNameString(), "N7");
  n->Release();
  // A null transfer is refused with E_FAIL.
  EXPECT_EQ(textures->AddImages(nullptr, "M", nullptr), E_FAIL);
}
