// Meshes and materials: the built-in cube and material, kmd files through the real reader,
// material texture stages and their references, and refused mesh data.
#include "fixture.h"

#include <IFMaterial.h>
#include <IFMesh.h>

#include "MaterialManager.h"
#include "MeshManager.h"
#include "Resources/MaterialRes.h"
#include "ff_fixtures.h"

using KVR_Scenes::BoundingBox;

namespace {

// Returns a copy of the MeshData it was built with and refuses every interface query. AddRef and
// Release always return 1 and free nothing, so stack instances can be given to AddFromFormat.
class MeshItem : public IFMesh {
 public:
  explicit MeshItem(MeshData data) : data_(data) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Copies the struct together with its pointers, so the arrays behind it must outlive the call.
  HRESULT GetData(MeshData* out) override {
    *out = data_;
    return S_OK;
  }

 private:
  MeshData data_;
};

}  // namespace

// The built-in cube has 8 positions, 36 indices for 12 faces, 12 texture coordinates and no
// normals, and spans -0.5 to 0.5. Get handed out a reference, which is released below.
TEST_F(ResourcesTest, BuiltInCube) {
  KVR_Scenes::CMesh* cube = KVR_Scenes::MeshManager::GetInstance()->Get("cube");
  const MeshData& d = cube->GetMeshData();
  EXPECT_EQ(d.positionCount, 8u);
  EXPECT_EQ(d.indexCount, 36u);
  EXPECT_EQ(d.texCoordCount, 12u);
  EXPECT_EQ(d.faceCount, 12u);
  EXPECT_EQ(d.normals, nullptr);
  BoundingBox box;
  cube->GetBoundingBox(&box);
  EXPECT_EQ(box.max.x, 0.5f);
  EXPECT_EQ(box.max.z, 0.5f);
  EXPECT_EQ(box.min.y, -0.5f);
  cube->Release();
  // An unknown name falls back on the cube with S_OK and a warning. Once the cube itself is
  // removed there is nothing to fall back on, so the lookup fails and clears the out pointer.
  IMesh* mesh = nullptr;
  EXPECT_EQ(resources->GetMesh("unknown", &mesh), S_OK);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"MeshManager: mesh **unknown** not found."});
  mesh->Release();
  EXPECT_EQ(resources->RemoveMesh("cube"), S_OK);
  EXPECT_EQ(resources->GetMesh("unknown", &mesh), E_FAIL);
  EXPECT_EQ(mesh, nullptr);
}

// One kmd with a material registers a mesh and a material under the load name. The box fixture
// spans -1 to 1 on x.
TEST_F(ResourcesTest, KmdGivesAMeshAndAMaterialOfOneName) {
  ff_fixtures::KmdOptions options;
  options.material = options.textured = true;
  fileSystem.files["box.kmd"] = ff_fixtures::CubeKmd(options);
  EXPECT_EQ(resources->Load("box.kmd", "box", nullptr), S_OK);
  IMesh* mesh = nullptr;
  IMaterial* material = nullptr;
  ASSERT_EQ(resources->GetMesh("box", &mesh), S_OK);
  ASSERT_EQ(resources->GetMaterial("box", &material), S_OK);
  char name[8];
  mesh->GetName(name);
  EXPECT_STREQ(name, "box");
  material->GetName(name);
  EXPECT_STREQ(name, "box");
  BoundingBox box;
  mesh->GetBoundingBox(&box);
  EXPECT_EQ(box.max.x, 1.0f);
  EXPECT_EQ(box.min.x, -1.0f);
  mesh->Release();
  material->Release();

  logger.Clear();
  // Each manager warns once, mesh first and then material, and the load as a whole still reports
  // S_OK.
  EXPECT_EQ(resources->Load("box.kmd", "box", nullptr), S_OK);  // the managers' refusals do not count
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"MeshManager: mesh **box** is already loaded.",
                                                         "MaterialManager: material **box** is already loaded."}));
}

// Stage 0 names a file that was never provided, so it gets the built-in "default" texture. Stage
// 1's file exists under "textures\" and loads with its path as its name. Stage 2, left empty by
// the file, has no texture, so GetTexture fails.
TEST_F(ResourcesTest, MaterialStagesTakeTheTexturesThatExist) {
  ff_fixtures::KmdOptions options;
  options.material = true;
  fileSystem.files["m.kmd"] = ff_fixtures::CubeKmd(options);
  // Find the slots the file names, and provide only the second stage's file.
  IFileTransfer* transfer = nullptr;
  // Reads the kmd through the fake file system ahead of the plugin, to learn the texture path
  // stored in item 1, the material item.
  ASSERT_EQ(fileSystem.Load("m.kmd", &transfer), S_OK);
  FileTransferItem* items = nullptr;
  transfer->GetItems(&items);
  IFMaterial* item = nullptr;
  ASSERT_EQ(items[1].object->QueryInterface(IID_IFMaterial, reinterpret_cast<void**>(&item)), S_OK);
  MaterialData data = {};
  item->GetData(&data);
  item->Release();
  transfer->Release();
  const std::string present = data.textures[1].path;
  ASSERT_FALSE(present.empty());
  fileSystem.files["textures\\" + present] = "png";

  MaterialLoadParams params = {};
  params.kind = LOAD_PARAMS_MATERIAL;
  std::string folder = "textures";
  params.textureFolder = folder.c_str();
  // SetMaterialParams keeps its own copy of the folder. The caller's string is overwritten below,
  // yet the texture is still found under "textures".
  resources->SetMaterialParams(&params);
  folder = "changed after the call";
  EXPECT_EQ(resources->Load("m.kmd", "m", nullptr), S_OK);

  IMaterial* material = nullptr;
  ASSERT_EQ(resources->GetMaterial("m", &material), S_OK);
  ITexture* stage = nullptr;
  char name[64];
  ASSERT_EQ(material->GetTexture(0, &stage), S_OK);
  stage->GetName(name);
  EXPECT_STREQ(name, "default");
  stage->Release();
  ASSERT_EQ(material->GetTexture(1, &stage), S_OK);
  stage->GetName(name);
  EXPECT_EQ(name, present);
  stage->Release();
  EXPECT_EQ(material->GetTexture(2, &stage), E_FAIL);
  material->Release();
}

// Stage -1 means all four stages. Setting "default" on all of them adds three references, since
// stage 0 of the default material already holds it. Clearing all drops four, and stage 4 is out of
// range, so those calls fail without changing the count.
TEST_F(ResourcesTest, AllStagesMoveTheTextureCountByFour) {
  IMaterial* material = nullptr;
  ASSERT_EQ(resources->GetMaterial("default", &material), S_OK);
  ITexture* texture = nullptr;
  ASSERT_EQ(resources->GetTexture("default", &texture), S_OK);
  // Refs reads the count with an AddRef/Release pair. The value before includes the test's own
  // reference from GetTexture.
  const int32_t before = Refs(texture);
  EXPECT_EQ(material->SetTexture(-1, "default"), S_OK);
  EXPECT_EQ(Refs(texture), before + 3);  // stage 0 held it already
  EXPECT_EQ(material->ClearTexture(-1), S_OK);
  EXPECT_EQ(Refs(texture), before - 1);
  EXPECT_EQ(material->SetTexture(-1, "default"), S_OK);
  EXPECT_EQ(Refs(texture), before + 3);
  EXPECT_EQ(material->SetTexture(4, "default"), E_FAIL);
  EXPECT_EQ(material->ClearTexture(4), E_FAIL);
  EXPECT_EQ(Refs(texture), before + 3);
  texture->Release();
  material->Release();
}

// Building the default material calls each standard-material setter once, in this order. Only slot
// 0 holds a texture. The dynamic_cast checks that the renderer object is the fake's.
TEST_F(ResourcesTest, DefaultMaterialSetters) {
  IMaterial* material = nullptr;
  ASSERT_EQ(resources->GetMaterial("default", &material), S_OK);
  IRenderer::IStandardMaterial* standard = nullptr;
  ASSERT_EQ(material->GetRendererMaterial(&standard), S_OK);
  auto* fake = dynamic_cast<doubles::FakeStandardMaterial*>(standard);
  ASSERT_NE(fake, nullptr);
  std::vector<std::string> names;
  for (const auto& call : fake->calls) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"SetAmbient", "SetDiffuse", "SetSpecular", "SetShininess", "SetAlphaTest",
                                             "SetLightingModel", "SetAnisotropicFilter"}));
  EXPECT_NE(fake->slots[0], nullptr);
  EXPECT_EQ(fake->slots[1], nullptr);
  standard->Release();
  material->Release();
}

// When the renderer refuses the standard material, start-up still succeeds with one error entry.
// The default material then exists, but its setters and GetRendererMaterial return E_FAIL.
TEST_F(ScenesPluginTest, RefusedStandardMaterialGivesFailingSetters) {
  renderer.failStandardMaterial = true;
  ASSERT_EQ(Start(), S_OK);
  EXPECT_EQ(logger.CountEntries("Failed to create IStandartMaterial for **default** material.", LOG_ERROR), 1);
  IMaterial* material = nullptr;
  ASSERT_EQ(resources->GetMaterial("default", &material), S_OK);
  EXPECT_EQ(material->SetShininess(1.0f), E_FAIL);
  IRenderer::IStandardMaterial* standard = nullptr;
  EXPECT_EQ(material->GetRendererMaterial(&standard), E_FAIL);
  material->Release();
}

// AddFromFormat checks indices against their array: index 3 into three positions is refused. A
// null index stream, a null position array and a null item are refused too, each with the same
// warning.
TEST_F(ResourcesTest, MeshDataOutsideItsArraysIsRefused) {
  float positions[3][3] = {};
  uint32_t inRange[3] = {0, 1, 2};
  uint32_t outOfRange[3] = {0, 1, 3};
  MeshData good = {};
  good.positionIndices = inRange;
  good.indexCount = 3;
  good.positions = positions;
  good.positionCount = 3;
  good.faceCount = 1;
  MeshData bad = good;
  bad.positionIndices = outOfRange;
  MeshData missingStream = good;
  missingStream.positionIndices = nullptr;
  MeshData missingArray = good;
  missingArray.positions = nullptr;
  KVR_Scenes::MeshManager* meshes = KVR_Scenes::MeshManager::GetInstance();
  MeshItem goodItem(good), badItem(bad), noStream(missingStream), noArray(missingArray);
  EXPECT_EQ(meshes->AddFromFormat(&goodItem, "good", nullptr), S_OK);
  EXPECT_EQ(meshes->AddFromFormat(&badItem, "bad", nullptr), E_FAIL);
  EXPECT_EQ(meshes->AddFromFormat(&noStream, "bad", nullptr), E_FAIL);
  EXPECT_EQ(meshes->AddFromFormat(&noArray, "bad", nullptr), E_FAIL);
  EXPECT_EQ(meshes->AddFromFormat(nullptr, "bad", nullptr), E_FAIL);
  EXPECT_EQ(logger.Warnings(),
            std::vector<std::string>(4, "MeshManager:: failed to get mesh data from IFMesh. Name **bad**."));
  // A name already added is refused with E_FAIL here, whereas loading a kmd reports S_OK for the
  // same refusal.
  EXPECT_EQ(meshes->AddFromFormat(&goodItem, "good", nullptr), E_FAIL);
}
