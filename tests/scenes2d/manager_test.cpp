// The 2D manager: creating and finding sprites by name through the registries, the frame queue
// rebuilt by each update and drawn by one DrawSprites call, and the root's fixed answers.
#include "fixture2d.h"

#include "2D/Manager2D.h"
#include "2D/Object2D.h"

namespace {

using Manager = Tree2DTest;

// CreateSprite refuses a name that is taken and clears the output pointer; GetSprite returns the
// registered sprite with an added reference.
TEST_F(Manager, CreatesSpritesByNameAndRefusesTakenNames) {
  IKVRSprite* a = Sprite("A");
  ASSERT_NE(a, nullptr);
  IKVRSprite* second = a;
  // The output pointer is set to a beforehand, so the test shows that the failure writes null over
  // it.
  EXPECT_EQ(manager->CreateSprite("A", &second), E_FAIL);
  EXPECT_EQ(second, nullptr);
  IKVRSprite* found = nullptr;
  EXPECT_EQ(manager->GetSprite("Nobody", &found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"Manager2D: failed to create Sprite **A**. Set an other name.",
                                                         "Manager2D: Sprite **Nobody** doesn't exist."}));
  ASSERT_EQ(manager->GetSprite("A", &found), S_OK);
  EXPECT_EQ(found, a);
  found->Release();
  int type = 0;
  a->GetType(&type);
  EXPECT_EQ(type, 8);
}

// The name registry follows attachment: a detached sprite cannot be found, and attaching it under
// any sprite in the tree makes it findable again.
TEST_F(Manager, RegistryFollowsAttachmentAnywhereInTheTree) {
  IKVRSprite* a = Sprite("A");
  IKVRSprite* b = Sprite("B");
  IKVRSprite* found = nullptr;
  ASSERT_EQ(a->DetachFromParent(), S_OK);
  EXPECT_EQ(manager->GetSprite("A", &found), E_FAIL);
  ASSERT_EQ(b->Attach(a), S_OK);
  ASSERT_EQ(manager->GetSprite("A", &found), S_OK);
  EXPECT_EQ(found, a);
  found->Release();
}

// Detaching an unregistered object that has a registered name neither unregisters nor releases the
// first sprite of that name.
TEST_F(Manager, DetachingASecondObjectOfANameLeavesTheRegisteredOne) {
  IKVRSprite* first = Sprite("A");
  IKVRSprite* holder = Sprite("B");
  IKVRSprite* twin = new KVR_Scenes::KVRSprite("A");
  ASSERT_EQ(holder->Attach(twin), S_OK);
  const int32_t firstRefs = Refs(first);
  ASSERT_EQ(holder->Detach(twin), S_OK);
  EXPECT_EQ(Refs(first), firstRefs);
  IKVRSprite* found = nullptr;
  ASSERT_EQ(manager->GetSprite("A", &found), S_OK);
  EXPECT_EQ(found, first);
  found->Release();
  twin->Release();
}

// The manager's own sprite registry does not hold the plain object, so the name check happens only
// when the new sprite is attached to the root.
TEST_F(Manager, CreateGivesNothingWhenTheManagerRefusesTheName) {
  // A child that is no sprite holds the name, so only the attach can see it taken.
  KVR_Scenes::Object2D* plain = new KVR_Scenes::Object2D("A", KVR_Scenes::OBJECT_TYPE_BASE);
  ASSERT_EQ(root->Attach(plain), S_OK);
  // The root holds its own reference after Attach, so the test's reference can be dropped here.
  plain->Release();
  IKVRSprite* sprite = nullptr;
  EXPECT_EQ(manager->CreateSprite("A", &sprite), E_FAIL);
  EXPECT_EQ(sprite, nullptr);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"Object **A** is already attached to **Manager2D** object."});
  EXPECT_EQ(ChildCount(root), 1);
}

// The queue is built by Update only, so Draw before any update draws nothing, and two draws after
// one update send the same frames in two separate calls.
TEST_F(Manager, DrawsTheQueueOfTheLastUpdateInTreeOrderWithOneCall) {
  IKVRSprite* a = SheetSprite("A", 1);
  IKVRSprite* b = SheetSprite("B", 2);
  a->Attach(SheetSprite("A1", 10));
  b->Attach(SheetSprite("B1", 20));
  b->Attach(SheetSprite("B2", 30));
  b->ToggleReversedOrder();  // B after its children, which go from the end
  IKVRSprite* bare = Sprite("Bare", 5);
  bare->Attach(SheetSprite("Bare1", 40));
  IKVRSprite* hidden = SheetSprite("Hidden", 6);
  hidden->Attach(SheetSprite("Hidden1", 50));
  hidden->SetVisible(false);

  EXPECT_EQ(root->Draw(nullptr), S_OK);
  EXPECT_TRUE(renderer.drawCalls.empty());
  EXPECT_EQ(root->Update(1.0f), S_OK);
  EXPECT_EQ(root->Draw(nullptr), S_OK);
  EXPECT_EQ(root->Draw(nullptr), S_OK);
  const auto calls = SpriteCalls();
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_EQ(renderer.drawCalls.size(), 2u);
  std::vector<int> order;
  for (const auto& frame : calls[0]) order.push_back(frame.head.x);
  // Positions add down the tree: A 1, A1 1 + 10 = 11, then B reversed gives B2 32, B1 22 and B 2.
  // Bare has no texture and shows only Bare1 at 45, and the hidden subtree gives nothing.
  EXPECT_EQ(order, (std::vector<int>{1, 11, 32, 22, 2, 45}));
  EXPECT_FALSE(renderer.drawCalls[0].clipped);
  ASSERT_EQ(calls[1].size(), calls[0].size());
  for (size_t i = 0; i < calls[0].size(); ++i) EXPECT_EQ(calls[1][i].head.x, calls[0][i].head.x);
  for (const auto& frame : calls[0]) EXPECT_EQ(frame.texture, sheet);

  // The manager's own order reversed: its children from the end.
  root->ToggleReversedOrder();
  root->Update(1.0f);
  root->Draw(nullptr);
  order.clear();
  const auto reversed = SpriteCalls();
  for (const auto& frame : reversed.back()) order.push_back(frame.head.x);
  // With the root reversed, its children come from the last one: Bare1 45, then B's group, then
  // A's group, with each group in its own order.
  EXPECT_EQ(order, (std::vector<int>{45, 32, 22, 2, 1, 11}));

  // Hidden, the manager queues nothing and draws nothing.
  renderer.drawCalls.clear();
  // A hidden root queues nothing on update, so the draw that follows makes no renderer call.
  root->SetVisible(false);
  root->Update(1.0f);
  root->Draw(nullptr);
  EXPECT_TRUE(renderer.drawCalls.empty());
}

// A queued frame holds its own texture reference and an absolute pivot, so a draw after the sprite
// and its texture are removed still works.
TEST_F(Manager, QueuedFramesKeepTheirTextureAndPivotUntilTheNextUpdate) {
  IKVRSprite* a = SheetSprite("A", 100, 100);
  const Point pivot(10, 10);
  a->SetRotation(0.5f, &pivot);
  root->Update(1.0f);
  // The sprite and its texture go away between the update and the draw.
  a->Free();
  held.clear();
  a->Release();
  ASSERT_EQ(resources->RemoveTexture("sheet"), S_OK);
  EXPECT_EQ(sheet->refs, 1);  // the queue's
  const int live = doubles::g_liveObjects;
  root->Draw(nullptr);
  const auto& call = renderer.drawCalls.at(0);
  ASSERT_EQ(call.frames.size(), 1u);
  EXPECT_EQ(call.frames[0].texture, sheet);
  // The pivot is stored as the position plus the pivot: 100 + 10 = 110 on each axis.
  EXPECT_EQ(call.pivots[0], (std::vector<float>{110.0f, 110.0f}));
  root->Update(1.0f);
  // The next update rebuilds the queue, which drops the last reference to the sheet, so one fewer
  // object is alive and the draw after it has nothing to send.
  EXPECT_EQ(doubles::g_liveObjects, live - 1);
  renderer.drawCalls.clear();
  root->Draw(nullptr);
  EXPECT_TRUE(renderer.drawCalls.empty());
}

// The root gives fixed answers: its count and name do not change, its setters return S_OK without
// effect, it stays non-collidable with an empty rectangle, and it answers four interfaces but
// refuses the sprite interface with one logged error.
TEST_F(Manager, RootAnswersItsFixedSlots) {
  EXPECT_EQ(manager->AddRef(), 1u);
  EXPECT_EQ(manager->Release(), 1u);
  manager->SetName("Other");
  EXPECT_EQ(Name(manager), "Manager2D");
  int type = 0;
  manager->GetType(&type);
  EXPECT_EQ(type, 10);
  EXPECT_EQ(manager->SetOption51(false), S_OK);
  EXPECT_EQ(manager->SetOption53(4), S_OK);
  EXPECT_EQ(manager->SetOption54(5), S_OK);
  EXPECT_EQ(manager->SetBringToFrontOnClick(true), S_OK);
  EXPECT_EQ(root->SetZOrder(3), S_OK);
  EXPECT_EQ(root->SetCollidable(true), S_OK);
  bool collidable = true;
  EXPECT_EQ(root->IsCollidable(&collidable), 1);
  EXPECT_FALSE(collidable);
  const SceneRect rect(0, 0, 10, 10);
  EXPECT_EQ(root->SetRectShape(&rect), S_OK);
  SceneRect out(1, 1, 1, 1);
  root->GetRect(&out);
  EXPECT_EQ(out.right, 0);
  for (REFIID iid : {IID_IUnknown, IID_IKVRObject, IID_IObject2D, IID_IManager2D}) {
    void* answer = nullptr;
    EXPECT_EQ(manager->QueryInterface(iid, &answer), S_OK);
    EXPECT_NE(answer, nullptr);
  }
  void* answer = nullptr;
  EXPECT_EQ(manager->QueryInterface(IID_IKVRSprite, &answer), E_NOINTERFACE);
  EXPECT_EQ(logger.CountEntries("Failed to query interface.", LOG_ERROR), 1);
}

}  // namespace
