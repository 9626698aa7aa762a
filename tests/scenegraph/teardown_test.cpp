// Scene managers made and unloaded by the factory, and torn down with trees of any depth: no
// renderer object and no leak entry is left, and a node the client still holds is cut loose
// with exactly one "Memory leaks." entry.
#include "scene_fixture.h"

namespace {

// Three levels under the root: a, b under a, c under b, a light beside them and a camera.
void BuildTree(ISceneManager* scene) {
  IMeshSceneNode *a = nullptr, *b = nullptr, *c = nullptr;
  ILightSceneNode* light = nullptr;
  ICameraSceneNode* camera = nullptr;
  scene->CreateCube("a", &a);
  scene->CreateCube("b", &b);
  scene->CreateCube("c", &c);
  b->DetachFromParent();
  c->DetachFromParent();
  a->AttachChild(b);
  b->AttachChild(c);
  scene->CreateLight("lamp", &light);
  scene->CreateCamera("eye", &camera);
  scene->SetActiveCamera(camera);
  for (IUnknown* node : std::initializer_list<IUnknown*>{static_cast<ISceneNode*>(a), static_cast<ISceneNode*>(b),
                                                         static_cast<ISceneNode*>(c), static_cast<ISceneNode*>(light),
                                                         static_cast<ISceneNode*>(camera)})
    node->Release();
}

}  // namespace

TEST_F(SceneTest, UnloadSceneEmptiesAndDestroys) {
  const int before = doubles::g_liveObjects - 1;  // all but the renderer scene
  BuildTree(scene);
  EXPECT_GT(doubles::g_liveObjects, before + 1);
  // Emptied but kept: the tree is gone, the camera stays.
  ASSERT_EQ(factory->UnloadScene("level", false, false), S_OK);
  IMeshSceneNode* found = nullptr;
  EXPECT_EQ(scene->FindMeshNode("c", &found), E_FAIL);
  EXPECT_TRUE(renderer.scenes.at(0)->instances.empty());
  EXPECT_TRUE(renderer.scenes.at(0)->lights.empty());
  ICameraSceneNode* camera = nullptr;
  EXPECT_EQ(scene->GetActiveCamera(&camera), S_OK);
  camera->Release();
  // Destroyed: the caller's pointer stays valid until it lets go; then nothing is left.
  BuildTree(scene);
  ASSERT_EQ(factory->UnloadScene("level", false, true), S_OK);
  EXPECT_EQ(scene->Render(), S_OK);
  scene->Release();
  scene = nullptr;
  EXPECT_EQ(doubles::g_liveObjects, before);
  EXPECT_EQ(logger.CountEntries("Memory leaks.", LOG_LEAKS), 0);
  EXPECT_EQ(factory->UnloadScene("level", false, true), E_FAIL);
}

TEST_F(SceneTest, TwoScenesOfOneNameUnloadTheFirst) {
  ISceneManager* second = nullptr;
  ASSERT_EQ(factory->CreateScene("level", &second), S_OK);
  IMeshSceneNode* box = nullptr;
  ASSERT_EQ(second->CreateCube("box", &box), S_OK);
  box->Release();
  ASSERT_EQ(factory->UnloadScene("level", false, true), S_OK);
  IMeshSceneNode* found = nullptr;
  ASSERT_EQ(second->FindMeshNode("box", &found), S_OK);
  found->Release();
  second->Release();
}

TEST_F(SceneTest, PluginCloseTearsDownEveryTree) {
  BuildTree(scene);
  ISceneManager* other = nullptr;
  ASSERT_EQ(factory->CreateScene("other", &other), S_OK);
  BuildTree(other);
  other->Release();
  // The factory destroys its scene managers whatever their counts: the test's pointer goes too.
  scene = nullptr;
}

TEST_F(SceneTest, HeldNodeOutlivesItsScene) {
  BuildTree(scene);
  IMeshSceneNode* b = nullptr;
  ASSERT_EQ(scene->FindMeshNode("b", &b), S_OK);
  IMeshSceneNode* c = nullptr;
  ASSERT_EQ(scene->FindMeshNode("c", &c), S_OK);
  b->DetachChild(c);  // b holds no child: only b itself outlives the scene
  c->Release();
  ASSERT_EQ(factory->UnloadScene("level", false, true), S_OK);
  scene->Release();
  scene = nullptr;
  EXPECT_EQ(logger.CountEntries("Memory leaks.", LOG_LEAKS), 1);
  // Cut loose: its operations act on its own fields and attach it nowhere.
  const KVR_Scenes::Vector4 at = V(1, 2, 3);
  EXPECT_EQ(b->SetPosition(&at), S_OK);
  EXPECT_VEC3_NEAR(WorldPosition(b), 1.0f, 2.0f, 3.0f, 0.0f);
  IMaterial* material = nullptr;
  EXPECT_EQ(b->GetMaterial(&material), E_FAIL);
  // Its scene handle keeps the renderer scene alive until it goes.
  EXPECT_EQ(renderer.scenes.size(), 1u);
  EXPECT_EQ(renderer.scenes[0]->instances.size(), 1u);
  b->Release();
  expectedLeaks = 1;
}

TEST_F(SceneTest, SceneWithoutARendererScene) {
  renderer.failCreateScene = true;
  ISceneManager* bare = nullptr;
  ASSERT_EQ(factory->CreateScene("bare", &bare), S_OK);
  EXPECT_EQ(logger.CountEntries("Failed to create SceneManager.", LOG_ERROR), 1);
  EXPECT_EQ(bare->Render(), E_FAIL);
  IRenderer::IScene* rendererScene = nullptr;
  EXPECT_EQ(bare->GetRendererScene(&rendererScene), E_FAIL);
  IMeshSceneNode* box = nullptr;
  ASSERT_EQ(bare->CreateCube("box", &box), S_OK);
  IUnknown* handle = nullptr;
  EXPECT_EQ(box->GetSceneHandle(&handle), E_FAIL);
  box->Release();
  bare->Release();
}

TEST_F(SceneTest, HeldNodeOutlivesThePlugin) {
  BuildTree(scene);
  IMeshSceneNode* c = nullptr;
  ASSERT_EQ(scene->FindMeshNode("c", &c), S_OK);
  scene->Release();
  scene = nullptr;
  KVR_Scenes::ScenesPluginClose();
  started = false;
  EXPECT_EQ(logger.CountEntries("Memory leaks.", LOG_LEAKS), 1);
  // Released after the plugin closed: nothing of the plugin is touched any more.
  const KVR_Scenes::Vector4 at = V(1, 0, 0);
  c->SetPosition(&at);
  c->Release();
  expectedLeaks = 1;
}
