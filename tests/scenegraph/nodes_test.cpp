// Mesh and light nodes: the renderer mesh layout each mesh data calls for, materials, default
// render options, bounding boxes and the light's renderer calls.
#include "scene_fixture.h"

#include "MeshManager.h"
#include "MaterialManager.h"
#include "SceneGraph/SceneManager.h"

using KVR_Scenes::BoundingBox;
using KVR_Scenes::Vector4;

namespace {

// A one-triangle mesh with the arrays asked for, registered under `name`.
void AddMesh(const char* name, bool texCoords, bool normals, bool tangents, bool binormals) {
  // The arrays are static, so the pointers stored in MeshData point at storage that outlives this
  // function.
  static uint32_t indices[3] = {0, 1, 2};
  static float positions[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // One array of +z vectors serves as normals, tangents and binormals alike.
  static float vectors[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  static float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  MeshData data = {};
  // A single index array serves positions, normals and texture coordinates.
  data.positionIndices = data.normalIndices = data.texCoordIndices = indices;
  data.indexCount = 3;
  data.positions = positions;
  data.positionCount = 3;
  data.faceCount = 1;
  // Counts are set only for texture coordinates and normals; tangents and binormals are given
  // pointers alone.
  if (texCoords) data.texCoords = uv, data.texCoordCount = 3;
  if (normals) data.normals = vectors, data.normalCount = 3;
  if (tangents) data.tangents = vectors;
  if (binormals) data.binormals = vectors;
  KVR_Scenes::CMesh* mesh = new KVR_Scenes::CMesh(name);
  ASSERT_EQ(mesh->CopyMeshData(&data), S_OK);
  ASSERT_EQ(KVR_Scenes::MeshManager::GetInstance()->Add(mesh), S_OK);
  mesh->Release();
}

}  // namespace

// The streams lists show 0 for positions, 1 for each of normal, tangent and binormal, and 2 for
// texture coordinates. "pure" has no texture coordinates and still gets only stream 0. "one_extra"
// has tangents without binormals and gets TexNormal, not TexTBN.
TEST_F(SceneTest, MeshLayoutFollowsTheMeshData) {
  struct Case {
    const char* mesh;
    bool texCoords, normals, tangents, binormals;
    const char* layout;
    std::vector<uint32_t> streams;
  } cases[] = {
      {"pure", false, true, true, true, "Pure", {0}},
      {"textured", true, false, false, false, "Textured_1VB", {0, 2}},
      {"tbn", true, true, true, true, "TexTBN", {0, 1, 1, 1, 2}},
      {"one_extra", true, true, true, false, "TexNormal", {0, 1, 2}},
  };
  // The material's name differs from the mesh's, so a swap of the two would show.
  KVR_Scenes::CMaterial* material = new KVR_Scenes::CMaterial("paint");
  ASSERT_EQ(KVR_Scenes::MaterialManager::GetInstance()->Add(material), S_OK);
  for (const Case& c : cases) {
    AddMesh(c.mesh, c.texCoords, c.normals, c.tangents, c.binormals);
    // Clearing the log first makes at(0) the first renderer call made for this node.
    renderer.calls3D.clear();
    IMeshSceneNode* node = nullptr;
    // The mesh name is used both as the node name and as the mesh to look up.
    ASSERT_EQ(scene->CreateMeshNode(c.mesh, c.mesh, "paint", &node), S_OK);
    EXPECT_EQ(renderer.CallNames3D().at(0), std::string("CreateMesh") + c.layout) << c.mesh;
    const doubles::FakeInstance* instance = InstanceOf(node);
    EXPECT_EQ(static_cast<doubles::FakeRendererMesh*>(instance->mesh)->streams, c.streams) << c.mesh;
    IRenderer::IStandardMaterial* standard = nullptr;
    material->GetRendererMaterial(&standard);
    // The instance receives the renderer material of "paint", not a material of its own.
    EXPECT_EQ(instance->material, static_cast<IUnknown*>(standard));
    standard->Release();
    MeshData data = {};
    ASSERT_EQ(node->GetMeshData(&data), S_OK);
    // Texture coordinates are reported exactly when the mesh was built with them.
    EXPECT_EQ(data.texCoords != nullptr, c.texCoords);
    IMaterial* got = nullptr;
    ASSERT_EQ(node->GetMaterial(&got), S_OK);
    EXPECT_EQ(got, static_cast<IMaterial*>(material));
    got->Release();
    node->Release();
  }
  material->Release();
}

TEST_F(SceneTest, NewMeshNodesTakeTheDefaultOptions) {
  IMeshSceneNode* first = Cube("first");
  const doubles::FakeInstance* instance = InstanceOf(first);
  // These are the calls made on a new instance, in this order.
  EXPECT_EQ(renderer.CallNames3D(instance), (std::vector<std::string>{"SetMaterial", "SetCulling", "SetVisible",
                                                                      "SetFaceCull", "SetWireframe"}));
  EXPECT_TRUE(instance->visible);
  EXPECT_TRUE(instance->culling);
  EXPECT_FALSE(instance->wireframe);
  EXPECT_EQ(instance->faceCull, 0);
  // The seven bytes are copied raw into SceneNodeOptions, so this test depends on that structure's
  // layout.
  const uint8_t bytes[7] = {1, 0, 1, 2, 0, 0, 0};
  SceneNodeOptions options;
  std::memcpy(&options, bytes, 7);
  ASSERT_EQ(scene->SetDefaultNodeOptions(&options), S_OK);
  IMeshSceneNode* second = Cube("second");
  instance = InstanceOf(second);
  EXPECT_TRUE(instance->visible);
  EXPECT_FALSE(instance->culling);
  EXPECT_TRUE(instance->wireframe);
  EXPECT_EQ(instance->faceCull, 2);
  // Earlier nodes keep theirs.
  EXPECT_TRUE(InstanceOf(first)->culling);
  second->Release();
  first->Release();
}

// The expected values match the defaults that "first" received in the test before.
TEST_F(SceneTest, DefaultOptionsReturnAtPluginStart) {
  // The option bytes of the test before do not reach this one.
  EXPECT_EQ(KVR_Scenes::SceneManager::m_defaultNodeOptions.culling, 1);
  EXPECT_EQ(KVR_Scenes::SceneManager::m_defaultNodeOptions.wireframe, 0);
}

TEST_F(SceneTest, TakenNameIsRefusedAndTheNodeDestroyed) {
  IMeshSceneNode* box = Cube("box");
  const int live = doubles::g_liveObjects;
  // A non-null dummy value shows that the failed call writes nullptr.
  IMeshSceneNode* again = reinterpret_cast<IMeshSceneNode*>(&logger);
  EXPECT_EQ(scene->CreateCube("box", &again), E_FAIL);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"Node box is already attached."});
  // The live object count is unchanged, so the refused node was destroyed, not leaked.
  EXPECT_EQ(doubles::g_liveObjects, live);
  box->Release();
}

TEST_F(SceneTest, MaterialChangesReachTheInstance) {
  IMeshSceneNode* box = Cube("box");
  KVR_Scenes::CMaterial* paint = new KVR_Scenes::CMaterial("paint");
  // A null material is refused.
  EXPECT_EQ(box->SetMaterial(nullptr), E_FAIL);
  ASSERT_EQ(box->SetMaterial(paint), S_OK);
  // Setting the held one again must not free it.
  ASSERT_EQ(box->SetMaterial(paint), S_OK);
  // One reference is the test's and one is the node's; the second SetMaterial adds none.
  EXPECT_EQ(Refs(paint), 2);
  IRenderer::IStandardMaterial* standard = nullptr;
  paint->GetRendererMaterial(&standard);
  EXPECT_EQ(InstanceOf(box)->material, static_cast<IUnknown*>(standard));
  standard->Release();
  ASSERT_EQ(box->ResetMaterial(), S_OK);
  // ResetMaterial gives up the node's reference, leaving only the test's.
  EXPECT_EQ(Refs(paint), 1);
  paint->Release();
  box->Release();
}

TEST_F(SceneTest, BoundingBoxesHoldTurnedMeshesAndChildren) {
  IMeshSceneNode* box = Cube("box");
  // 0.7853982 radians is 45 degrees. The half-extent of 0.5 becomes 0.5·cos 45° + 0.5·sin 45° =
  // 0.7071 on x and z, while y stays at ±0.5.
  const Vector4 turn = V(0, 0.7853982f, 0), at = V(10, 0, 0);
  box->SetRotation(&turn);
  box->SetPosition(&at);
  BoundingBox own;
  ASSERT_EQ(box->GetOwnBoundingBox(&own), S_OK);
  // The unit cube turned 45 degrees about y reaches sqrt(0.5) out on x and z.
  EXPECT_NEAR(own.max.x, 10.0f + 0.70710677f, 1e-5f);
  EXPECT_NEAR(own.min.x, 10.0f - 0.70710677f, 1e-5f);
  EXPECT_NEAR(own.max.z, 0.70710677f, 1e-5f);
  EXPECT_NEAR(own.min.y, -0.5f, 1e-5f);
  // A child without geometry adds the origin of its box.
  ICameraSceneNode* camera = nullptr;
  scene->CreateCamera("eye", &camera);
  box->AttachChild(camera);
  BoundingBox all;
  ASSERT_EQ(box->GetBoundingBox(&all), S_OK);
  // The camera adds a point at x = 0 to the box. min.x falls from 9.29 to 0, while max.x stays
  // that of the turned cube.
  EXPECT_EQ(all.min.x, 0.0f);
  EXPECT_NEAR(all.max.x, own.max.x, 1e-6f);
  camera->Release();
  box->Release();
}

TEST_F(SceneTest, LightFollowsItsNode) {
  ILightSceneNode* light = nullptr;
  ASSERT_EQ(scene->CreateLight("lamp", &light), S_OK);
  const doubles::FakeLightSource* source = renderer.lights.at(0);
  // The light source's first call comes at creation, before any setter.
  EXPECT_EQ(source->calls.at(0).name, "SetDirection");
  const Vector4 at = V(3, 4, 5);
  light->SetPosition(&at);
  EXPECT_EQ(source->calls.back().name, "SetPosition");
  EXPECT_EQ(source->calls.back().values, (std::vector<float>{3, 4, 5}));
  const Vector4 twice = V(0, 0, 2, 0), zero = V(0, 0, 0, 0);
  EXPECT_EQ(light->SetDirection(&twice), S_OK);
  // The direction (0, 0, 2) reaches the light normalized to (0, 0, 1).
  EXPECT_EQ(source->calls.back().values, (std::vector<float>{0, 0, 1}));
  const size_t calls = source->calls.size();
  EXPECT_EQ(light->SetDirection(&zero), E_FAIL);
  // A zero direction is refused before any renderer call.
  EXPECT_EQ(source->calls.size(), calls);
  // Shadows are the light's, not its cube's.
  EXPECT_EQ(light->SetCastShadow(true), S_OK);
  EXPECT_EQ(source->calls.back().name, "SetCastShadow");
  // SetCastShadow goes to the light source; the cube instance's castShadow stays false.
  EXPECT_FALSE(InstanceOf(light)->castShadow);
  IUnknown* handle = nullptr;
  ASSERT_EQ(light->GetLightHandle(&handle), S_OK);
  handle->Release();
  light->Release();
}

TEST_F(SceneTest, LightWithoutARendererLight) {
  renderer.failCreateLight = true;
  ILightSceneNode* light = nullptr;
  // The node is still created when the renderer light fails, with one LOG_ERROR entry. After that,
  // the light setters and GetLightHandle return E_FAIL.
  ASSERT_EQ(scene->CreateLight("lamp", &light), S_OK);
  EXPECT_EQ(logger.CountEntries("Failed to create light source: **lamp**.", LOG_ERROR), 1);
  const float rgb[3] = {1, 1, 1};
  EXPECT_EQ(light->SetDiffuse(rgb), E_FAIL);
  EXPECT_EQ(light->SetEnabled(true), E_FAIL);
  IUnknown* handle = nullptr;
  EXPECT_EQ(light->GetLightHandle(&handle), E_FAIL);
  // The cube is still shown.
  EXPECT_EQ(renderer.scenes.at(0)->instances.size(), 1u);
  light->Release();
}

TEST_F(SceneTest, MeshNodeWithoutRendererMesh) {
  renderer.failCreateMesh = true;
  IMeshSceneNode* box = Cube("box");
  ASSERT_NE(box, nullptr);
  // The node is still returned, with a LOG_MINOR entry. SetVisible fails and no instance reaches
  // the renderer scene.
  EXPECT_EQ(logger.CountEntries("Failed to create MeshSceneNode: **box**.", LOG_MINOR), 1);
  EXPECT_EQ(box->SetVisible(true), E_FAIL);
  EXPECT_TRUE(renderer.scenes.at(0)->instances.empty());
  box->Release();
}
