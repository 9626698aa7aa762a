// The scenes plugin as the real core loads it, beside the real renderer, input and file formats
// plugins (offscreen): files reach the resource manager through the core's file system and the
// zip handler, meshes, materials and vector images come out of the real renderer, the built-in
// resources stand in for unknown names, and the plugin closes with the leak reports it owes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <IEngine.h>
#include <ISceneManagerFactory.h>

#include "ff_fixtures.h"
#include "renderer_test_hooks.h"

// GetEngine is the real core's export, and the fixture below uses it to start a full engine that
// writes one log file per test. SetUp takes the scenes plugin's factory, its resource manager and
// the renderer's test hooks, and each test asks for one counted reference of each. The tests write
// zip archives and image files, load them through the resource manager, and read the results back
// through the hooks. Close releases the hooks, resource manager and factory before the engine,
// then returns the log text so a test can check warnings and leak reports.
extern "C" HRESULT GetEngine(IEngine** out);

namespace {

// The log is read as raw bytes, so the searches below see the text just as the core wrote it after
// the engine was released.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each search starts one past the previous match, so overlapping matches count: "aa" in "aaa"
// gives 2.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Builds an opaque PNG in memory whose bytes are all 200; for example, Png(4, 2) encodes 4 * 2 * 4
// = 32 pixel bytes with a row stride of 16.
std::string Png(int width, int height) {
  // The width is widened to size_t before the product, so large sizes are not multiplied in int.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 200);
  std::string png;
  // stb hands the encoded file over in chunks, and the callback adds each chunk to the string
  // passed as context.
  stbi_write_png_to_func([](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
  }, &png, width, height, 4, pixels.data(), width * 4);
  return png;
}

// The buffer starts zeroed, so a name that writes nothing reads back as an empty string rather
// than leftover bytes.
std::string NameOf(IKVRObject* object) {
  char name[260] = {};
  object->GetName(name);
  return name;
}

// The real core with every plugin, initialised; the renderer's test hooks beside the resource
// manager. Closing releases the engine, which closes the plugins, and reads the log.
class ScenesThroughTheCore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is named after the running test and deleted first, so text left by an earlier run
    // cannot satisfy the searches made after Close.
    logPath = std::string(KVR_TEST_LOG_DIR "/") + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log";
    std::remove(logPath.c_str());
    ASSERT_EQ(GetEngine(&engine), S_OK);
    const RenderSettings settings = {800, 600, 32, 0, 0, 1};
    ASSERT_GE(engine->Initialize(0, "scenes e2e", settings, 33, logPath.c_str(), 0), 0);
    void* plugin = nullptr;
    ASSERT_EQ(engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0), S_OK);
    factory = static_cast<ISceneManagerFactory*>(plugin);
    ASSERT_EQ(factory->GetResourceManager(&resources), S_OK);
    ASSERT_EQ(engine->GetPlugin(&plugin, PLUGIN_KIND_RENDERER, 0), S_OK);
    // The plugin pointer is converted to ICommonPlugin first, so the IUnknown reached is a base of
    // that interface and not a reinterpretation of void*.
    IUnknown* renderer = static_cast<IUnknown*>(static_cast<ICommonPlugin*>(plugin));
    ASSERT_EQ(renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks)), S_OK);
    // This gives back the reference GetPlugin handed out; the hooks keep their own reference from
    // QueryInterface until Close.
    renderer->Release();
  }
  void TearDown() override { Close(); }
  // Close is safe to call twice: tests that call it themselves leave only null pointers for
  // TearDown, which then just reads the log again.
  std::string Close() {
    if (hooks) hooks->Release();
    if (resources) resources->Release();
    if (factory) factory->Release();
    if (engine) engine->Release();
    hooks = nullptr, resources = nullptr, factory = nullptr, engine = nullptr;
    return ReadText(logPath);
  }

  std::string logPath;
  IEngine* engine = nullptr;
  ISceneManagerFactory* factory = nullptr;
  IResourceManager* resources = nullptr;
  IKvrRendererTestHooks* hooks = nullptr;
};

}  // namespace

// One kmd entry with a material gives both a mesh and a material under the name given to Load.
TEST_F(ScenesThroughTheCore, AKmdFileGivesAMeshAndAMaterialOfOneName) {
  const std::string zip = "scenes_e2e.zip";
  ff_fixtures::KmdOptions options;
  options.material = true;
  ASSERT_TRUE(ff_fixtures::WriteZip(zip, {{"box.kmd", ff_fixtures::CubeKmd(options), true}}));
  // The material's specular slot names this file (the ambient-diffuse slot's file is missing);
  // without a texture folder slot paths stand as given.
  ASSERT_TRUE(ff_fixtures::WriteFile("cube_specular.png", Png(4, 2)));

  // The path names an archive entry as "archive;entry", and the core's file system opens it
  // through the zip handler.
  EXPECT_EQ(resources->Load((zip + ";box.kmd").c_str(), "box", nullptr), S_OK);
  IMesh* mesh = nullptr;
  ASSERT_EQ(resources->GetMesh("box", &mesh), S_OK);
  KVR_Scenes::BoundingBox box;
  mesh->GetBoundingBox(&box);
  // The cube in the file spans -1 to 1, unlike the built-in cube of -0.5 to 0.5.
  EXPECT_EQ(box.max.x, 1.0f);
  EXPECT_EQ(box.min.z, -1.0f);
  mesh->Release();

  IMaterial* material = nullptr;
  ASSERT_EQ(resources->GetMaterial("box", &material), S_OK);
  EXPECT_EQ(NameOf(material), "box");
  ITexture* stage = nullptr;
  // Stage 0 comes back as the built-in "default" texture because the ambient-diffuse file cannot
  // be found.
  ASSERT_EQ(material->GetTexture(0, &stage), S_OK);
  EXPECT_EQ(NameOf(stage), "default");
  stage->Release();
  ASSERT_EQ(material->GetTexture(1, &stage), S_OK);
  EXPECT_EQ(NameOf(stage), "cube_specular.png");
  IRenderer::ITexture2D* specular = nullptr;
  // The specular renderer texture is kept until the end of the block, so it can be compared by
  // identity with the renderer material's slot 1.
  ASSERT_EQ(stage->GetRendererTexture(&specular), S_OK);
  stage->Release();

  // The renderer's material holds the file's values and the stages' textures in its slots.
  IRenderer::IStandardMaterial* standard = nullptr;
  ASSERT_EQ(material->GetRendererMaterial(&standard), S_OK);
  KvrStandardMaterialValues values = {};
  ASSERT_EQ(hooks->ReadStandardMaterial(standard, &values), S_OK);
  EXPECT_EQ(values.shininess, 20.0f);
  // Colour bytes are stored divided by 255, so a byte of 128 becomes about 0.50196 and is compared
  // with a tolerance.
  EXPECT_NEAR(values.ambient[1], 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(values.ambient[3], 0.5f);
  ASSERT_NE(values.textures[0], nullptr);
  ASSERT_NE(values.textures[1], nullptr);
  // The material has only two stages, so the third renderer slot stays empty.
  EXPECT_EQ(values.textures[2], nullptr);
  IRenderer::IMaterialTexture* slot = nullptr;
  ASSERT_EQ(values.textures[1]->QueryInterface(IID_IRenderer_IMaterialTexture, reinterpret_cast<void**>(&slot)), S_OK);
  EXPECT_EQ(hooks->GetMaterialTextureTexture(slot), specular);
  slot->Release();
  standard->Release();
  specular->Release();
  material->Release();

  // A missing archive entry is an open failure, not a texture the renderer cannot make.
  EXPECT_EQ(resources->Load((zip + ";missing.png").c_str(), "tex", nullptr), E_FAIL);

  // The log is read only after Close, because the closing messages and any leak report are written
  // when the engine is released.
  const std::string text = Close();
  EXPECT_NE(text.find("ResourceManager created successfuly."), std::string::npos);
  EXPECT_EQ(text.find("IStandartMaterial"), std::string::npos);
  EXPECT_NE(text.find("TextureManager:: load texture **tex** failed. Error opening file: **" + zip + ";missing.png**."),
            std::string::npos);
  // Every reference taken above was released, so the plugin's close must report no leaks.
  EXPECT_EQ(text.find("Memory leaks."), std::string::npos);
  std::remove("cube_specular.png");
}

// Unknown names are answered with the built-in texture, mesh and material, and each lookup logs
// its own warning.
TEST_F(ScenesThroughTheCore, BuiltInResourcesAnswerUnknownNamesAfterTheWarning) {
  ITexture* texture = nullptr;
  ASSERT_EQ(resources->GetTexture("no_texture", &texture), S_OK);
  EXPECT_EQ(NameOf(texture), "default");
  int width = 0;
  texture->GetWidth(&width);
  // The built-in texture is the 2 x 2 checker, so its width reads as 2.
  EXPECT_EQ(width, 2);
  texture->Release();

  IMesh* mesh = nullptr;
  ASSERT_EQ(resources->GetMesh("no_mesh", &mesh), S_OK);
  EXPECT_EQ(NameOf(mesh), "cube");
  KVR_Scenes::BoundingBox box;
  mesh->GetBoundingBox(&box);
  EXPECT_EQ(box.max.x, 0.5f);
  EXPECT_EQ(box.min.y, -0.5f);
  mesh->Release();

  IMaterial* material = nullptr;
  ASSERT_EQ(resources->GetMaterial("no_material", &material), S_OK);
  EXPECT_EQ(NameOf(material), "default");
  ITexture* stage = nullptr;
  ASSERT_EQ(material->GetTexture(0, &stage), S_OK);
  EXPECT_EQ(NameOf(stage), "default");
  stage->Release();
  // The default material has only stage 0, so asking for stage 1 fails.
  EXPECT_EQ(material->GetTexture(1, &stage), E_FAIL);
  IRenderer::IStandardMaterial* standard = nullptr;
  ASSERT_EQ(material->GetRendererMaterial(&standard), S_OK);
  KvrStandardMaterialValues values = {};
  ASSERT_EQ(hooks->ReadStandardMaterial(standard, &values), S_OK);
  EXPECT_EQ(values.shininess, 10.0f);
  EXPECT_EQ(values.texFilter, 3u);
  EXPECT_EQ(values.specular[0], 0.0f);
  standard->Release();
  material->Release();

  const std::string text = Close();
  // Each warning must appear exactly once, so one lookup of an unknown name produces one log line.
  for (const char* warning : {"TextureManager: texture **no_texture** not found.", "MeshManager: mesh **no_mesh** not found.",
                              "MaterialManager: material **no_material** not found."})
    EXPECT_EQ(Occurrences(text, warning), 1u) << warning;
  EXPECT_EQ(text.find("Memory leaks."), std::string::npos);
}

// A kvg file loaded from an archive and a vector built from a primitive both come out as renderer
// vector images.
TEST_F(ScenesThroughTheCore, VectorImagesComeFromKvgFilesAndPrimitives) {
  const std::string zip = "scenes_e2e_vectors.zip";
  ff_fixtures::KvgBuilder kvg;
  // The builder writes a header for two items, then a point and a polygon.
  kvg.Header(2).Point(0xFF0000, 2.0f, 1.0f, 2.0f).Polygon(0x00FF00, {0, 0, 1, 0, 1, 1});
  ASSERT_TRUE(ff_fixtures::WriteZip(zip, {{"v.kvg", kvg.Bytes(), true}}));
  EXPECT_EQ(resources->Load((zip + ";v.kvg").c_str(), "v", nullptr), S_OK);

  const VectorPoint2D line[] = {{0, 0}, {100, 0}, {100, 50}};
  VectorPrimitive primitive = {};
  primitive.kind = VECTOR_PRIMITIVE_POLYLINE;
  primitive.polyline = {3, line, 1, 1, 1, 1, 4.0f};
  // The polyline joins the three points in line, and the 1 gives the number of primitives passed.
  EXPECT_EQ(resources->CreateVectorData("band", 1, &primitive), S_OK);

  const struct {
    const char* name;
    std::vector<uint32_t> kinds;
  } cases[] = {{"v", {0, 4}}, {"band", {4}}};
  for (const auto& c : cases) {
    IVector* vector = nullptr;
    ASSERT_EQ(resources->GetVectorData(c.name, &vector), S_OK) << c.name;
    IRenderer::IVectorImage* image = nullptr;
    ASSERT_EQ(vector->GetRendererVectorImage(&image), S_OK) << c.name;
    KvrVectorImageParts parts = {};
    ASSERT_EQ(hooks->GetVectorImageParts(image, &parts), S_OK);
    std::vector<uint32_t> kinds;
    // The kinds are collected in batch order, so the comparison checks both the count and the
    // order of batches.
    for (uint32_t b = 0; b < parts.batchCount; ++b) kinds.push_back(parts.batches[b].kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
    image->Release();
    vector->Release();
  }
  EXPECT_EQ(Close().find("Memory leaks."), std::string::npos);
}

// A texture reference that is still held when the plugin closes must produce exactly one leak
// entry in the log.
TEST_F(ScenesThroughTheCore, ATextureStillHeldAtCloseGivesOneLeakEntry) {
  const std::string zip = "scenes_e2e_leak.zip";
  ASSERT_TRUE(ff_fixtures::WriteZip(zip, {{"held.png", Png(8, 8), true}}));
  ASSERT_EQ(resources->Load((zip + ";held.png").c_str(), "held", nullptr), S_OK);
  ITexture* held = nullptr;
  ASSERT_EQ(resources->GetTexture("held", &held), S_OK);
  // Never released: the plugin's close destroys it anyway and says so once.
  const std::string text = Close();
  // The single entry shows that the leak report is written once, not once per held object.
  EXPECT_EQ(Occurrences(text, "Memory leaks."), 1u);
}
