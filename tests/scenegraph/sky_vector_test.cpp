// The sky box node (its faces' geometry, textures and options, its attachment to the renderer
// sky box, following the camera) and the vector image node.
#include <gtest/gtest.h>

#include <array>

#include <IVector.h>

#include "SceneGraph/SkyBoxSceneNode.h"
#include "TextureManager.h"
#include "scene_doubles.h"
#include "scene_fixture.h"

namespace {

// Adds sky box helpers to the "level" fixture, working with the renderer double's record of sky
// instances, sky boxes and scenes.
class SkyBoxTest : public SceneTest {
 protected:
  // The caller owns the returned node's reference and releases it before the test ends, or the
  // fixture's leak count fails.
  ISkyBoxSceneNode* SkyBox() {
    ISkyBoxSceneNode* sky = nullptr;
    EXPECT_EQ(scene->CreateSkyBox(&sky), S_OK);
    return sky;
  }
  // The renderer texture of a texture resource, without a reference.
  IRenderer::ITexture2D* TextureOf(const char* name) {
    ITexture* texture = nullptr;
    // Yields nullptr when no resource has that name, which is how the test checks that "default"
    // survives a resource drop.
    if (resources->GetTexture(name, &texture) != S_OK) return nullptr;
    IRenderer::ITexture2D* renderer2D = nullptr;
    texture->GetRendererTexture(&renderer2D);
    texture->Release();
    // Both references are dropped, so the pointer is good only while the resource manager still
    // holds the texture; tests only compare it by identity.
    if (renderer2D != nullptr) renderer2D->Release();
    return renderer2D;
  }
  void MakeTexture(const char* name) {
    // The pixel contents are irrelevant; only the name is looked up later.
    const uint32_t pixels[4] = {};
    ASSERT_EQ(KVR_Scenes::TextureManager::GetInstance()->CreateFromPixels(pixels, 2, 2, name), S_OK);
  }
  // The last sky box's faces, in side order.
  std::vector<doubles::FakeSkyInstance*> Faces() {
    const auto& all = renderer.skyInstances;
    // The newest sky box's faces are taken to be the last six recorded instances, in the order the
    // node created its sides.
    return {all.end() - 6, all.end()};
  }
  // The renderer scene created for "level" in SetUp, the only one in these tests.
  doubles::FakeScene* RendererScene() { return renderer.scenes.at(0); }
};

TEST_F(SkyBoxTest, FacesAreTheCubesSidesWithOneTextureMapping) {
  // Set as defaults before creation, these values show up below as visible, no culling, wireframe
  // and face cull 2, so the option fields map in that order.
  const SceneNodeOptions options = {1, 0, 1, 2};
  scene->SetDefaultNodeOptions(&options);
  ISkyBoxSceneNode* sky = SkyBox();
  char name[16] = {};
  sky->GetName(name);
  EXPECT_STREQ(name, "skybox");
  const auto faces = Faces();
  ASSERT_EQ(renderer.skyInstances.size(), 6u);
  // The plane of each side: the axis and its value.
  const struct {
    int axis;
    float value;
  } planes[6] = {{1, 0.5f}, {1, -0.5f}, {2, -0.5f}, {2, 0.5f}, {0, 0.5f}, {0, -0.5f}};
  using TexCoords = std::vector<std::array<float, 2>>;
  // Six corners of two triangles sharing two corners: corners 2 and 3 both get (0,0) and corners 0
  // and 5 both get (1,1), matching the shared-corner checks below.
  const TexCoords texCoords = {{1, 1}, {0, 1}, {0, 0}, {0, 0}, {1, 0}, {1, 1}};
  // A face with no texture set shows the "default" texture.
  IRenderer::ITexture2D* fallback = TextureOf("default");
  for (int side = 0; side < 6; ++side) {
    auto* mesh = static_cast<doubles::FakeRendererMesh*>(faces[side]->mesh);
    EXPECT_EQ(mesh->layout, "Textured_1VB");
    EXPECT_EQ(mesh->streams, (std::vector<uint32_t>{0, 2}));
    ASSERT_EQ(mesh->corners.size(), 6u) << side;
    // Every corner lies on its side's plane of the unit cube; side 2, for example, has z = -0.5 at
    // all six corners.
    for (const auto& corner : mesh->corners) EXPECT_EQ(corner[planes[side].axis], planes[side].value) << side;
    // The triangles (a, b, c) and (c, d, a) of four distinct corners.
    EXPECT_EQ(mesh->corners[2], mesh->corners[3]);
    EXPECT_EQ(mesh->corners[0], mesh->corners[5]);
    EXPECT_NE(mesh->corners[0], mesh->corners[2]);
    EXPECT_EQ(mesh->texCoords, texCoords) << side;
    EXPECT_EQ(faces[side]->texture, fallback);
    EXPECT_TRUE(faces[side]->visible);
    EXPECT_FALSE(faces[side]->culling);
    EXPECT_TRUE(faces[side]->wireframe);
    EXPECT_EQ(faces[side]->faceCull, 2);
  }
  // Each face attached once.
  EXPECT_EQ(renderer.skyBoxes.at(0)->faces.size(), 6u);
  sky->Release();
}

TEST_F(SkyBoxTest, SideTexturesByNameAndOutOfRangeSides) {
  ISkyBoxSceneNode* sky = SkyBox();
  MakeTexture("sky_red");
  const auto faces = Faces();
  struct Case {
    int32_t side;
    const char* texture;
    HRESULT result;
    const char* shows;  // the face's texture after the call
  };
  // Valid sides run 0 to 5; an unknown texture name still succeeds but falls back to "default",
  // while a side outside the range fails with a warning.
  const Case cases[] = {
      {0, "sky_red", S_OK, "sky_red"},   {5, "sky_red", S_OK, "sky_red"},   {5, "nowhere", S_OK, "default"},
      {-1, "sky_red", E_FAIL, nullptr}, {6, "sky_red", E_FAIL, nullptr},
  };
  for (const Case& c : cases) {
    // Cleared per case so each out-of-range case is checked for exactly one warning of its own.
    logger.Clear();
    EXPECT_EQ(sky->SetSideTexture(c.side, c.texture), c.result) << c.side << c.texture;
    if (c.shows != nullptr) {
      EXPECT_EQ(faces[c.side]->texture, TextureOf(c.shows)) << c.side << c.texture;
    } else {
      EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"SkyBoxSceneNode: side is out of range."});
    }
  }
  // Side 1 was never set, so the calls on sides 0 and 5 left it alone.
  EXPECT_EQ(faces[1]->texture, TextureOf("default"));

  // Dropping the unused resources keeps the "default" texture: a new sky box still shows it.
  sky->Release();
  factory->DropUnusedResources();
  ASSERT_NE(TextureOf("default"), nullptr);
  sky = SkyBox();
  for (doubles::FakeSkyInstance* face : Faces()) EXPECT_EQ(face->texture, TextureOf("default"));
  // An unknown name still falls back to "default" after the drop.
  EXPECT_EQ(sky->SetSideTexture(2, "nowhere"), S_OK);
  sky->Release();
}

TEST_F(SkyBoxTest, FacesAttachOnceAndTheSceneShowsTheSkyBoxSet) {
  ISkyBoxSceneNode* first = SkyBox();
  IRenderer::ISimpleSkyBox* firstRenderer = nullptr;
  // GetSimpleSkyBox hands out a reference, released only after the node goes.
  ASSERT_EQ(first->GetSimpleSkyBox(&firstRenderer), S_OK);
  auto* firstBox = dynamic_cast<doubles::FakeSkyBox*>(firstRenderer);
  EXPECT_EQ(firstBox->faces.size(), 6u);
  // Registering with false detaches all six faces; registering with true twice still leaves six,
  // so re-registering does not add the faces again.
  EXPECT_EQ(first->RegisterInScene(false), S_OK);
  EXPECT_TRUE(firstBox->faces.empty());
  EXPECT_EQ(first->RegisterInScene(true), S_OK);
  EXPECT_EQ(first->RegisterInScene(true), S_OK);
  EXPECT_EQ(firstBox->faces.size(), 6u);

  // A second sky box replaces the first, which goes once its client lets go.
  first->Release();
  ISkyBoxSceneNode* second = SkyBox();
  EXPECT_TRUE(firstBox->faces.empty());
  // The one remaining reference is the one held by firstRenderer.
  EXPECT_EQ(firstBox->refs, 1);
  firstRenderer->Release();
  ISkyBoxSceneNode* held = nullptr;
  EXPECT_EQ(scene->GetSkyBox(&held), S_OK);
  EXPECT_EQ(held, second);
  held->Release();

  // Not shown until set.
  doubles::FakeScene* rendererScene = RendererScene();
  EXPECT_EQ(rendererScene->skyBox, nullptr);
  // Both a null pointer and a pointer to a null node are refused.
  EXPECT_EQ(scene->SetSkyBox(nullptr), E_FAIL);
  ISkyBoxSceneNode* none = nullptr;
  EXPECT_EQ(scene->SetSkyBox(&none), E_FAIL);
  EXPECT_EQ(scene->SetSkyBox(&second), S_OK);
  IRenderer::ISimpleSkyBox* shown = nullptr;
  second->GetSimpleSkyBox(&shown);
  // The renderer scene shows the node's simple sky box, compared as IUnknown.
  EXPECT_EQ(rendererScene->skyBox, static_cast<IUnknown*>(shown));
  shown->Release();
  second->Release();
}

TEST_F(SkyBoxTest, TheSkyBoxFollowsTheActiveCameraAtEachUpdate) {
  ISkyBoxSceneNode* sky = SkyBox();
  ASSERT_EQ(scene->SetSkyBox(&sky), S_OK);
  ICameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateCamera("eye", &camera), S_OK);
  scene->SetActiveCamera(camera);
  ISceneNode* pivot = Cube("pivot");
  // The camera sits under the pivot, so its world position is the pivot's position, and the sky
  // box must follow it there on each Update.
  pivot->AttachChild(camera);
  for (const KVR_Scenes::Vector4& at : {V(1, 2, 3), V(-4, 0, 10)}) {
    pivot->SetPosition(&at);
    EXPECT_EQ(scene->Update(0.02f), S_OK);
    EXPECT_VEC3_NEAR(WorldPosition(sky), at.x, at.y, at.z, 1e-6f);
    for (doubles::FakeSkyInstance* face : Faces()) {
      // Entries 9 to 11 of the instance transform carry the translation, as for the vector
      // instance below.
      EXPECT_EQ(face->transform[9], at.x);
      EXPECT_EQ(face->transform[10], at.y);
      EXPECT_EQ(face->transform[11], at.z);
    }
  }
  pivot->Release();
  camera->Release();
  sky->Release();
}

TEST_F(SkyBoxTest, WithoutARendererSkyBoxTheNodeHasNoFaces) {
  // The node is still created; it logs once, has no faces, and its later calls either succeed with
  // no effect or fail.
  renderer.failCreateSkyBox = true;
  ISkyBoxSceneNode* sky = SkyBox();
  EXPECT_EQ(logger.CountEntries("SkyBoxSceneNode: failed to create SimpleSkyBox.", LOG_MINOR), 1);
  EXPECT_TRUE(renderer.skyInstances.empty());
  IRenderer::ISimpleSkyBox* rendererSkyBox = nullptr;
  EXPECT_EQ(sky->GetSimpleSkyBox(&rendererSkyBox), E_FAIL);
  EXPECT_EQ(sky->SetSideTexture(0, "default"), E_FAIL);
  EXPECT_EQ(sky->UpdateTransform(), S_OK);
  EXPECT_EQ(sky->RegisterInScene(true), S_OK);
  EXPECT_EQ(scene->SetSkyBox(&sky), S_OK);
  // SetSkyBox succeeds, but the renderer scene has nothing to show.
  EXPECT_EQ(RendererScene()->skyBox, nullptr);
  sky->Release();
}

TEST_F(SceneTest, VectorNodesPlaceTheirImageAndIgnoreRenderOptions) {
  IVectorSceneNode* missing = nullptr;
  // Missing vector data still yields a node, with a warning and no renderer instance.
  ASSERT_EQ(scene->CreateVectorNode("ghost", "nowhere", &missing), S_OK);
  EXPECT_EQ(logger.Warnings().back(),
            "Failed to create vector scene node **ghost**. Vector data **nowhere** is not loaded.");
  EXPECT_TRUE(renderer.vectorInstances.empty());
  EXPECT_EQ(missing->UpdateTransform(), S_OK);
  // Render options return 1 rather than S_OK on vector nodes.
  EXPECT_EQ(missing->SetVisible(false), 1);
  missing->Release();

  // Empty vector data is enough to create an instance.
  ASSERT_EQ(resources->CreateVectorData("shape", 0, nullptr), S_OK);
  IVectorSceneNode* node = nullptr;
  ASSERT_EQ(scene->CreateVectorNode("sign", "shape", &node), S_OK);
  ASSERT_EQ(renderer.vectorInstances.size(), 1u);
  doubles::FakeVectorInstance3D* instance = renderer.vectorInstances[0];
  doubles::FakeScene* rendererScene = renderer.scenes.at(0);
  EXPECT_EQ(rendererScene->vectors.size(), 1u);
  const KVR_Scenes::Vector4 at = V(3, -2, 7);
  EXPECT_EQ(node->SetPosition(&at), S_OK);
  EXPECT_EQ(instance->transform[9], 3.0f);
  EXPECT_EQ(instance->transform[10], -2.0f);
  EXPECT_EQ(instance->transform[11], 7.0f);
  // Each render option returns 1 and leaves the instance visible.
  for (HRESULT result : {node->SetVisible(false), node->SetCulling(true), node->SetWireframe(true), node->SetFaceCull(1)})
    EXPECT_EQ(result, 1);
  EXPECT_TRUE(instance->visible);
  // A vector image instance is no mesh instance.
  IRenderer::IInstance* asInstance = nullptr;
  // The call fails and leaves the out pointer null.
  EXPECT_NE(node->GetRendererInstance(&asInstance), S_OK);
  EXPECT_EQ(asInstance, nullptr);

  EXPECT_EQ(node->RegisterInScene(false), S_OK);
  EXPECT_TRUE(rendererScene->vectors.empty());
  EXPECT_EQ(node->RegisterInScene(true), S_OK);
  EXPECT_EQ(rendererScene->vectors.size(), 1u);
  // Detaching and releasing the node removes its image from the renderer scene.
  node->DetachFromParent();
  node->Release();
  EXPECT_TRUE(rendererScene->vectors.empty());
}

}  // namespace
