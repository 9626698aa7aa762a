// The scene node tree: transforms through parents, rotation folding, attach and detach rules,
// kind lists, the child iterator and recursive render options.
#include <algorithm>

#include "scene_fixture.h"

using KVR_Scenes::Matrix4;
using KVR_Scenes::Vector4;

namespace {
constexpr float kPi = 3.14159265f;
}

TEST_F(SceneTest, NewNodeIsIdentityAndPositionFillsRowThree) {
  IMeshSceneNode* node = Cube("box");
  Matrix4 world, local;
  node->GetWorldMatrix(&world);
  node->GetLocalMatrix(&local);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(world.m[i], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(local.m[i], world.m[i]);
  }
  const Vector4 p = V(1, 2, 3);
  node->SetPosition(&p);
  node->GetWorldMatrix(&world);
  EXPECT_EQ(world.At(3, 0), 1.0f);
  EXPECT_EQ(world.At(3, 1), 2.0f);
  EXPECT_EQ(world.At(3, 2), 3.0f);
  // The world matrix reaches the instance as its 12 floats, row by row.
  const doubles::FakeInstance* instance = InstanceOf(node);
  ASSERT_NE(instance, nullptr);
  float expected[12];
  world.ToMatrix4x3(expected);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(instance->transform[i], expected[i]) << i;
  node->Release();
}

TEST_F(SceneTest, ChildTurnsWithItsParentButIgnoresItsScale) {
  IMeshSceneNode* parent = Cube("parent");
  IMeshSceneNode* child = Cube("child");
  const Vector4 at5 = V(5, 0, 0), at1 = V(1, 0, 0), turn = V(0, kPi / 2, 0);
  parent->SetPosition(&at5);
  parent->SetRotation(&turn);
  child->SetPosition(&at1);
  ASSERT_EQ(child->DetachFromParent(), S_OK);
  ASSERT_EQ(parent->AttachChild(child), S_OK);
  EXPECT_VEC3_NEAR(WorldPosition(child), 5.0f, 0.0f, -1.0f, 1e-5f);
  Matrix4 before, after;
  child->GetWorldMatrix(&before);
  parent->SetUniformScale(2.0f);
  child->GetWorldMatrix(&after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after.m[i], before.m[i]);
  // The child's instance got the matrix the parent's change made.
  float expected[12];
  after.ToMatrix4x3(expected);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(InstanceOf(child)->transform[i], expected[i]);
  child->Release();
  parent->Release();
}

TEST_F(SceneTest, GrandchildTurnsWithItsParentsAnglesOnly) {
  IMeshSceneNode* root = Cube("root");
  IMeshSceneNode* child = Cube("child");
  IMeshSceneNode* grandchild = Cube("grandchild");
  child->DetachFromParent();
  grandchild->DetachFromParent();
  root->AttachChild(child);
  child->AttachChild(grandchild);
  const Vector4 rootTurn = V(0, kPi / 2, 0), childAt = V(0, 0, 2), grandAt = V(1, 0, 0), none = V(0, 0, 0);
  root->SetRotation(&rootTurn);
  child->SetPosition(&childAt);
  grandchild->SetPosition(&grandAt);
  // The child at (0, 0, 2) turned a quarter about y lands at (2, 0, 0); the grandchild turns with
  // the child's own angles (none), not with the root's.
  EXPECT_VEC3_NEAR(WorldPosition(child), 2.0f, 0.0f, 0.0f, 1e-5f);
  EXPECT_VEC3_NEAR(WorldPosition(grandchild), 3.0f, 0.0f, 0.0f, 1e-5f);
  const Vector4 childTurn = V(0, kPi, 0);
  child->SetRotation(&childTurn);
  EXPECT_VEC3_NEAR(WorldPosition(grandchild), 1.0f, 0.0f, 0.0f, 1e-5f);
  root->SetRotation(&none);
  EXPECT_VEC3_NEAR(WorldPosition(child), 0.0f, 0.0f, 2.0f, 1e-5f);
  EXPECT_VEC3_NEAR(WorldPosition(grandchild), -1.0f, 0.0f, 2.0f, 1e-5f);
  grandchild->Release();
  child->Release();
  root->Release();
}

TEST_F(SceneTest, RotationFoldsXAndYOnly) {
  IMeshSceneNode* node = Cube("box");
  const float kTwoPi = 6.2831855f;
  const float inf = INFINITY;
  struct Case {
    Vector4 given;
    Vector4 stored;
  } cases[] = {
      {V(-1, 0, -1, 7), V(kTwoPi - 1.0f, 0, -1, 7)},
      {V(7, 13, 20), V(7.0f - kTwoPi, 13.0f - 2 * kTwoPi, 20)},
      {V(kTwoPi, kTwoPi, kTwoPi), V(kTwoPi, kTwoPi, kTwoPi)},
      // Huge angles are reduced by fmod rather than by billions of turns; infinity is kept.
      {V(1e30f, -1e30f, 0), V(std::fmod(1e30f, kTwoPi), kTwoPi - std::fmod(1e30f, kTwoPi), 0)},
      {V(inf, -inf, inf), V(inf, -inf, inf)},
  };
  for (const Case& c : cases) {
    node->SetRotation(&c.given);
    Vector4 stored;
    node->GetRotation(&stored);
    EXPECT_FLOAT_EQ(stored.x, c.stored.x) << c.given.x;
    if (std::isinf(c.stored.y))
      EXPECT_EQ(stored.y, c.stored.y);
    else
      EXPECT_NEAR(stored.y, c.stored.y, 1e-5) << c.given.y;
    EXPECT_EQ(stored.z, c.stored.z);
    EXPECT_EQ(stored.w, c.stored.w);
  }
  node->Release();
}

TEST_F(SceneTest, AttachRules) {
  IMeshSceneNode* a = Cube("a");
  IMeshSceneNode* b = Cube("b");
  b->DetachFromParent();
  ASSERT_EQ(a->AttachChild(b), S_OK);
  logger.Clear();
  // Twice: refused with one warning, one entry kept.
  EXPECT_EQ(a->AttachChild(b), 1);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"Node b is already attached."});
  // Under a second parent while attached, below itself, below its own child.
  logger.Clear();
  EXPECT_EQ(scene->AttachChild(b), 1);
  EXPECT_EQ(b->AttachChild(b), E_FAIL);
  EXPECT_EQ(b->AttachChild(a), E_FAIL);
  EXPECT_EQ(b->AttachChild(scene), E_FAIL);
  EXPECT_EQ(a->AttachChild(nullptr), E_FAIL);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"Node b is already attached.",
                                                         "Node b cannot be attached below itself.",
                                                         "Node a cannot be attached below itself.",
                                                         "Node level cannot be attached below itself."}));
  ISceneNodeIterator* children = nullptr;
  ASSERT_EQ(a->GetChildIterator(&children), S_OK);
  EXPECT_EQ(children->Next(), S_OK);
  EXPECT_EQ(children->Next(), 1);
  children->Release();
  // Not a child: 1 and nothing logged.
  logger.Clear();
  EXPECT_EQ(b->DetachChild(a), 1);
  EXPECT_TRUE(logger.records.empty());
  b->Release();
  a->Release();
}

TEST_F(SceneTest, ANodeBearingAnAncestorsNameAttaches) {
  // Only the node itself and its real ancestors are refused; names count among siblings alone.
  IMeshSceneNode* parent = Cube("ec_parent");
  ISceneManager* other = nullptr;
  ASSERT_EQ(factory->CreateScene("other", &other), S_OK);
  IMeshSceneNode* namesake = nullptr;
  ASSERT_EQ(other->CreateCube("ec_parent", &namesake), S_OK);
  ASSERT_EQ(namesake->DetachFromParent(), S_OK);
  logger.Clear();
  EXPECT_EQ(parent->AttachChild(namesake), S_OK);
  EXPECT_TRUE(logger.Warnings().empty());
  ISceneNode* above = nullptr;
  ASSERT_EQ(namesake->GetParent(&above), S_OK);
  EXPECT_EQ(above, static_cast<ISceneNode*>(parent));
  above->Release();
  // And the scene's own name below it.
  IMeshSceneNode* level = nullptr;
  ASSERT_EQ(other->CreateCube("level", &level), S_OK);
  ASSERT_EQ(level->DetachFromParent(), S_OK);
  EXPECT_EQ(namesake->AttachChild(level), S_OK);
  // Back out of this tree before the other scene goes, which holds them.
  namesake->DetachAll();
  parent->DetachChild(namesake);
  level->Release();
  namesake->Release();
  parent->Release();
  factory->UnloadScene("other", false, true);
  other->Release();
}

TEST_F(SceneTest, KindListsFollowTheTree) {
  IMeshSceneNode* box = Cube("box");
  IMeshSceneNode* found = nullptr;
  ASSERT_EQ(scene->FindMeshNode("box", &found), S_OK);
  EXPECT_EQ(found, box);
  found->Release();
  doubles::FakeScene* rendered = renderer.scenes.at(0);
  EXPECT_EQ(rendered->instances.size(), 1u);
  // Detached: out of its kind list, but drawn until it leaves the renderer scene.
  ASSERT_EQ(box->DetachFromParent(), S_OK);
  EXPECT_EQ(scene->FindMeshNode("box", &found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(rendered->instances.size(), 1u);
  box->RegisterInScene(false);
  EXPECT_TRUE(rendered->instances.empty());
  // Attached again: registered again.
  ASSERT_EQ(scene->AttachChild(box), S_OK);
  EXPECT_EQ(scene->FindMeshNode("box", &found), S_OK);
  found->Release();
  EXPECT_EQ(rendered->instances.size(), 1u);
  // A light is in the lights list, not found as a mesh; a camera joins the cameras list.
  ILightSceneNode* light = nullptr;
  ASSERT_EQ(scene->CreateLight("lamp", &light), S_OK);
  EXPECT_EQ(scene->FindMeshNode("lamp", &found), E_FAIL);
  EXPECT_EQ(rendered->lights.size(), 1u);
  EXPECT_EQ(rendered->instances.size(), 2u);
  light->Release();
  box->Release();
}

TEST_F(SceneTest, DetachAllAndTheIterator) {
  IMeshSceneNode* parent = Cube("parent");
  IMeshSceneNode* kids[3] = {Cube("k0"), Cube("k1"), Cube("k2")};
  for (IMeshSceneNode* kid : kids) {
    kid->DetachFromParent();
    ASSERT_EQ(parent->AttachChild(kid), S_OK);
  }
  ISceneNodeIterator* it = nullptr;
  ASSERT_EQ(parent->GetChildIterator(&it), S_OK);
  IKVRObject* first = nullptr;
  ASSERT_EQ(it->GetObject(&first), S_OK);
  EXPECT_EQ(first, static_cast<IKVRObject*>(kids[0]));
  first->Release();
  const HRESULT expected[4] = {S_OK, S_OK, S_OK, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(it->Next(), expected[i]) << i;
    void* got = nullptr;
    if (i == 1) {
      // By ObjectType code: 17 the mesh interface, 21 a light's (refused), 99 none.
      ASSERT_EQ(it->Get(17, &got), S_OK);
      EXPECT_EQ(got, static_cast<IMeshSceneNode*>(kids[1]));
      static_cast<IMeshSceneNode*>(got)->Release();
      EXPECT_EQ(it->Get(21, &got), E_NOINTERFACE);
      EXPECT_EQ(it->Get(99, &got), E_FAIL);
    }
  }
  void* past = nullptr;
  EXPECT_EQ(it->Get(13, &past), E_FAIL);
  EXPECT_EQ(it->Prev(), S_OK);
  it->Release();
  Vector4 at = V(4, 0, 0);
  parent->SetPosition(&at);
  ASSERT_EQ(parent->DetachAll(), S_OK);
  EXPECT_EQ(parent->GetChildIterator(&it), E_FAIL);
  // Detached children keep the matrices they had and leave their kind list.
  EXPECT_VEC3_NEAR(WorldPosition(kids[2]), 4.0f, 0.0f, 0.0f, 0.0f);
  IMeshSceneNode* found = nullptr;
  EXPECT_EQ(scene->FindMeshNode("k2", &found), E_FAIL);
  ISceneNode* none = nullptr;
  EXPECT_EQ(kids[2]->GetParent(&none), E_FAIL);
  for (IMeshSceneNode* kid : kids) kid->Release();
  parent->Release();
}

TEST_F(SceneTest, RenderOptionsRecurseAndNeedAnInstance) {
  IMeshSceneNode* parent = Cube("parent");
  IMeshSceneNode* child = Cube("child");
  child->DetachFromParent();
  parent->AttachChild(child);
  EXPECT_EQ(parent->SetVisible(false), S_OK);
  EXPECT_EQ(parent->SetCulling(false), S_OK);
  EXPECT_EQ(parent->SetWireframe(true), S_OK);
  EXPECT_EQ(parent->SetFaceCull(2), S_OK);
  for (IMeshSceneNode* node : {parent, child}) {
    const doubles::FakeInstance* instance = InstanceOf(node);
    EXPECT_FALSE(instance->visible);
    EXPECT_FALSE(instance->culling);
    EXPECT_TRUE(instance->wireframe);
    EXPECT_EQ(instance->faceCull, 2);
  }
  EXPECT_EQ(parent->SetCastShadow(true), S_OK);
  EXPECT_TRUE(InstanceOf(parent)->castShadow);
  EXPECT_FALSE(InstanceOf(child)->castShadow);
  // A camera has no instance: E_FAIL, and its children are not visited.
  ICameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateCamera("eye", &camera), S_OK);
  child->DetachFromParent();
  ASSERT_EQ(camera->AttachChild(child), S_OK);
  EXPECT_EQ(camera->SetVisible(true), E_FAIL);
  EXPECT_FALSE(InstanceOf(child)->visible);
  EXPECT_EQ(camera->SetCastShadow(true), 1);
  IRenderer::IInstance* instance = nullptr;
  EXPECT_EQ(camera->GetRendererInstance(&instance), E_FAIL);
  IUnknown* handle = nullptr;
  EXPECT_EQ(camera->GetSceneHandle(&handle), E_FAIL);
  camera->Release();
  child->Release();
  parent->Release();
}

// Long child and kind lists are indexed by id: order, lookups and removals must stay as in short
// ones across that switch.
TEST_F(SceneTest, LongListsKeepOrderAndLookups) {
  IMeshSceneNode* parent = Cube("parent");
  std::vector<IMeshSceneNode*> kids;
  for (int i = 0; i < 40; ++i) {
    kids.push_back(Cube(("k" + std::to_string(i)).c_str()));
    kids.back()->DetachFromParent();
    ASSERT_EQ(parent->AttachChild(kids.back()), S_OK);
    ASSERT_EQ(parent->AttachChild(kids.back()), 1);  // already attached
  }
  for (int i = 1; i < 40; i += 2) ASSERT_EQ(parent->DetachChild(kids[i]), S_OK);
  EXPECT_EQ(parent->DetachChild(kids[1]), 1);
  ASSERT_EQ(parent->AttachChild(kids[1]), S_OK);  // back, at the end
  std::vector<ISceneNode*> order;
  ISceneNodeIterator* it = nullptr;
  ASSERT_EQ(parent->GetChildIterator(&it), S_OK);
  while (it->Next() == S_OK) {
    void* child = nullptr;
    ASSERT_EQ(it->Get(13, &child), S_OK);
    order.push_back(static_cast<ISceneNode*>(child));
    static_cast<ISceneNode*>(child)->Release();
  }
  it->Release();
  std::vector<ISceneNode*> expected;
  for (int i = 0; i < 40; i += 2) expected.push_back(kids[i]);
  expected.push_back(kids[1]);
  EXPECT_EQ(order, expected);
  for (int i = 0; i < 40; ++i) {
    IMeshSceneNode* found = nullptr;
    EXPECT_EQ(scene->FindMeshNode(("k" + std::to_string(i)).c_str(), &found), i % 2 == 0 || i == 1 ? S_OK : E_FAIL) << i;
    if (found != nullptr) found->Release();
  }
  for (IMeshSceneNode* kid : kids) kid->Release();
  parent->Release();
}

// The iterator's positions count the live children from the head, also while children are
// detached and attached during the walk and the list holds holes: a scripted walk against a
// model of the Part's rules.
TEST_F(SceneTest, IteratorPositionsFollowTheLiveList) {
  IMeshSceneNode* parent = Cube("parent");
  std::vector<IMeshSceneNode*> made;
  std::vector<ISceneNode*> live;
  const auto attach = [&] {
    made.push_back(Cube(("k" + std::to_string(made.size())).c_str()));
    made.back()->DetachFromParent();
    ASSERT_EQ(parent->AttachChild(made.back()), S_OK);
    live.push_back(made.back());
  };
  for (int i = 0; i < 40; ++i) attach();
  for (int i = 1; i < 30; i += 2) {
    ASSERT_EQ(parent->DetachChild(made[i]), S_OK);
    live.erase(std::find(live.begin(), live.end(), made[i]));
  }
  ISceneNodeIterator* it = nullptr;
  ASSERT_EQ(parent->GetChildIterator(&it), S_OK);
  int32_t position = -1;
  uint32_t seed = 7;
  for (int step = 0; step < 300 && !live.empty(); ++step) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t op = (seed >> 16) % 10;
    const int32_t count = static_cast<int32_t>(live.size());
    if (op < 5) {
      const bool more = ++position < count;
      if (!more) position = count;
      EXPECT_EQ(it->Next(), more ? S_OK : 1) << step;
    } else if (op < 7) {
      const bool more = --position >= 0;
      if (!more) position = 0;
      EXPECT_EQ(it->Prev(), more ? S_OK : 1) << step;
    } else if (op < 9) {
      const size_t gone = (seed >> 8) % live.size();
      ASSERT_EQ(parent->DetachChild(live[gone]), S_OK);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(gone));
    } else {
      attach();
    }
    IKVRObject* object = nullptr;
    const int32_t at = position < 0 ? 0 : position;
    if (at < static_cast<int32_t>(live.size())) {
      ASSERT_EQ(it->GetObject(&object), S_OK) << step;
      EXPECT_EQ(object, static_cast<IKVRObject*>(live[at])) << step;
      object->Release();
    } else {
      EXPECT_EQ(it->GetObject(&object), E_FAIL) << step;
    }
  }
  it->Release();
  for (IMeshSceneNode* kid : made) kid->Release();
  parent->Release();
}

// A first-person camera turns its own angles without updating its transform; a child updated
// afterwards turns with the parent's current angles, as under a node given those angles.
TEST_F(SceneTest, ChildFollowsAParentsAnglesChangedWithoutAnUpdate) {
  IFPCameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateFPCamera("eye", &camera), S_OK);
  IMeshSceneNode* child = Cube("child");
  IMeshSceneNode* twin = Cube("twin");
  IMeshSceneNode* pivot = Cube("pivot");
  const Vector4 at = V(0, 0, -2);
  for (IMeshSceneNode* node : {child, twin}) {
    node->SetPosition(&at);
    node->DetachFromParent();
  }
  ASSERT_EQ(camera->AttachChild(child), S_OK);
  ASSERT_EQ(pivot->AttachChild(twin), S_OK);
  child->UpdateTransform();
  camera->Yaw(0.7f);
  child->UpdateTransform();
  Vector4 angles;
  camera->GetRotation(&angles);
  pivot->SetRotation(&angles);
  EXPECT_VEC3_NEAR(WorldPosition(child), WorldPosition(twin).x, WorldPosition(twin).y, WorldPosition(twin).z, 0.0f);
  EXPECT_GT(std::fabs(WorldPosition(child).x), 1.0f);
  pivot->Release();
  twin->Release();
  child->Release();
  camera->Release();
}
