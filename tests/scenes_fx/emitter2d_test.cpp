// The 2D particle emitter: its clock and idle time under the 2D manager's stepping, what a
// hidden one does, when it leaves the tree, its settings, and real effects drawn into the
// manager's frame queue.
#include <gtest/gtest.h>

#include <limits>

#include <IEmitter2D.h>
#include <IKVRSprite.h>

#include "2D/Emitter2D.h"
#include "2D/Manager2D.h"
#include "Particles/ParticleManager.h"
#include "fake_instance.h"
#include "fixture.h"
#include "fx_effects.h"

namespace {

using KVR_Scenes::Emitter2D;
using KVR_Scenes::Manager2D;

// Tests reach the 2D manager two ways: the interface the factory hands out, for creating and
// looking up emitters by name, and the concrete singleton, for attaching emitters directly and
// stepping the frame.
class Emitter2DTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    // The assertion ends set-up if the factory gives no 2D manager, so no test runs with a null
    // manager2D.
    ASSERT_EQ(factory->GetManager2D(&manager2D), S_OK);
    manager = Manager2D::GetInstance();
  }
  // An emitter over a recording instance, attached to the manager; the caller's reference.
  Emitter2D* Attach(const char* name, fx::FakeInstance* instance) {
    // The emitter owns the instance from here on: the idle test sees it deleted when the emitter
    // leaves the tree, so no test frees an instance itself.
    Emitter2D* emitter = new Emitter2D(name, instance, nullptr);
    // Attaching also registers the emitter under its name, which is what Registered looks up.
    manager->Attach(emitter);
    return emitter;
  }
  bool Registered(const char* name) {
    IEmitter2D* found = nullptr;
    const HRESULT result = manager2D->GetParticleEmitter(name, &found);
    // A successful lookup returns a new reference; releasing it keeps the probe from holding the
    // emitter, so later removals still destroy it.
    if (found != nullptr) found->Release();
    return result == S_OK;
  }
  // Loads a written effect under a resource name.
  void LoadEffect(const char* resource, const GlowTools::File& file) {
    // The test file system serves the bytes under "<resource>.glow", the same path Load is given
    // next.
    fileSystem.files[std::string(resource) + ".glow"] = fx::Bytes(file);
    ASSERT_EQ(resources->Load((std::string(resource) + ".glow").c_str(), resource, nullptr), S_OK);
  }

  IManager2D* manager2D = nullptr;
  Manager2D* manager = nullptr;
};

TEST_F(Emitter2DTest, StepsAreAtMostOneUnitScaledByTheSpeed) {
  auto* instance = new fx::FakeInstance();
  Emitter2D* emitter = Attach("e", instance);
  emitter->SetPositionXY(30, 40);
  EXPECT_EQ(emitter->GetSpeed(), 0.05f);
  // At speed 0.05 an update of 2.5 units is cut into steps of at most one unit (1, 1 and 0.5),
  // each scaled by the speed.
  manager->Update(2.5f);
  const auto moves = instance->Calls("MoveParticles"), updates = instance->Calls("Update");
  ASSERT_EQ(moves.size(), 3u);
  ASSERT_EQ(updates.size(), 3u);
  // Step lengths are 0.05, 0.05 and 0.025; each step's time is the clock before it: 0, 0.05, 0.1.
  const float dts[3] = {0.05f, 0.05f, 0.025f}, times[3] = {0.0f, 0.05f, 0.1f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(moves[i].dt, dts[i]);
    EXPECT_FLOAT_EQ(updates[i].dt, dts[i]);
    EXPECT_FLOAT_EQ(updates[i].time, times[i]);
    EXPECT_EQ(updates[i].x, 30.0f);
    EXPECT_EQ(updates[i].y, 40.0f);
  }
  // The clock ends at 0.05 + 0.05 + 0.025 = 0.125, which is 2.5 x 0.05.
  EXPECT_FLOAT_EQ(emitter->GetTime(), 0.125f);
  // Moves of a step come before its simulation; the tree walk renders once.
  EXPECT_EQ(instance->calls[0].call, "MoveParticles");
  EXPECT_EQ(instance->calls[1].call, "Update");
  EXPECT_EQ(instance->Calls("RenderAll").size(), 1u);

  EXPECT_EQ(emitter->SetSpeed(-0.1f), S_OK);
  // A negative speed is kept as its size: -0.1 reads back as 0.1.
  EXPECT_EQ(emitter->GetSpeed(), 0.1f);
  instance->calls.clear();
  // A zero-length update runs no simulation step, yet the tree walk still renders once.
  manager->Update(0.0f);
  EXPECT_TRUE(instance->Calls("Update").empty());
  EXPECT_EQ(instance->Calls("RenderAll").size(), 1u);
  emitter->Release();
}

TEST_F(Emitter2DTest, AnEmptyEmitterLeavesTheTreeAfterThreeUnitsOfIdleTime) {
  bool deleted = false;
  auto* instance = new fx::FakeInstance();
  instance->particles = false;
  instance->deleted = &deleted;
  Attach("e", instance)->Release();  // the tree and the registry hold it
  // While the instance has no particles, idle time grows by speed times units: 0.05 after this
  // update and 0.1 after the next, both under three units.
  manager->Update(1.0f);
  manager->Update(1.0f);
  EXPECT_TRUE(Registered("e"));
  // The third update brings idle time to 0.15, three units at speed 0.05, and the emitter leaves
  // both the tree and the registry.
  manager->Update(1.0f);
  EXPECT_FALSE(Registered("e"));
  // The flag shows that the emitter deleted its instance as it went.
  EXPECT_TRUE(deleted);
  logger.Clear();
  IEmitter2D* found = nullptr;
  EXPECT_EQ(manager2D->GetParticleEmitter("e", &found), E_FAIL);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"Manager2D: ParticleEmitter **e** doesn't exist."});

  // At speed 0 the first visible update finds it finished (0 >= 0).
  auto* still = new fx::FakeInstance();
  Emitter2D* emitter = Attach("still", still);
  emitter->SetSpeed(0.0f);
  manager->Update(1.0f);
  EXPECT_FALSE(Registered("still"));
  // Out of the tree, the emitter lives on only through this test's reference until this release.
  emitter->Release();
}

TEST_F(Emitter2DTest, EveryUpdateTimeEndsItsStepping) {
  auto* instance = new fx::FakeInstance();
  Emitter2D* emitter = Attach("e", instance);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    float dt;
    size_t steps;
    size_t warnings;
  };
  // NaN and negative times step nothing, and 0.3 gives one step. Anything past 1000 units, up to
  // infinity, is cut to 1000 steps with one warning, so even an infinite time ends the loop.
  const Case cases[] = {{nan, 0, 0}, {-1.0f, 0, 0}, {0.3f, 1, 0}, {1000.5f, 1000, 1}, {3e9f, 1000, 1}, {inf, 1000, 1}};
  for (const Case& c : cases) {
    instance->calls.clear();
    logger.Clear();
    // The instance keeps its particles, so the emitter stays attached through every case.
    manager->Update(c.dt);
    EXPECT_EQ(instance->Calls("Update").size(), c.steps) << c.dt;
    EXPECT_EQ(logger.Warnings().size(), c.warnings) << c.dt;
  }
  emitter->Release();
}

// Detaching a finished emitter can destroy a finished one below it before its own turn.
TEST_F(Emitter2DTest, FinishedEmittersBelowFinishedOnesLeaveSafely) {
  auto *outer = new fx::FakeInstance(), *inner = new fx::FakeInstance();
  outer->particles = inner->particles = false;
  bool outerDeleted = false, innerDeleted = false;
  outer->deleted = &outerDeleted, inner->deleted = &innerDeleted;
  Emitter2D* parent = Attach("outer", outer);
  Emitter2D* child = new Emitter2D("inner", inner, nullptr);
  // The child is attached below the parent, not to the manager directly.
  parent->Attach(child);
  child->Release();
  // With both references released, only the tree and the registry hold them, so leaving the tree
  // destroys them.
  parent->Release();
  // Both reach three idle units in the same, third update.
  for (int i = 0; i < 3; ++i) manager->Update(1.0f);
  EXPECT_TRUE(outerDeleted);
  EXPECT_TRUE(innerDeleted);
  EXPECT_FALSE(Registered("outer"));
  EXPECT_FALSE(Registered("inner"));
}

TEST_F(Emitter2DTest, RemoveFinishedEmittersDetachesOnlyTheIdleOnes) {
  auto *idle = new fx::FakeInstance(), *busy = new fx::FakeInstance();
  idle->particles = false;
  Emitter2D* first = Attach("idle", idle);
  Emitter2D* second = Attach("busy", busy);
  first->SetVisible(false);  // frozen, so the update does not detach it by itself
  second->SetVisible(false);
  // Both are hidden, so neither is stepped and the idle emitter's idle time stays 0.
  manager->Update(1.0f);
  EXPECT_EQ(manager2D->RemoveFinishedEmitters(), S_OK);
  EXPECT_TRUE(Registered("idle"));  // 0 idle time is not yet 3 x 0.05
  first->SetVisible(true);
  second->SetVisible(true);
  // At speed 0 the limit is 0, so idle time 0 now counts as finished; the busy one still has
  // particles and stays.
  first->SetSpeed(0.0f);
  EXPECT_EQ(manager2D->RemoveFinishedEmitters(), S_OK);
  EXPECT_FALSE(Registered("idle"));
  EXPECT_TRUE(Registered("busy"));
  first->Release();
  second->Release();
}

TEST_F(Emitter2DTest, AHiddenEmitterIsFrozen) {
  auto* instance = new fx::FakeInstance();
  instance->particles = false;
  Emitter2D* emitter = Attach("e", instance);
  emitter->SetVisible(false);
  for (int i = 0; i < 10; ++i) manager->Update(1.0f);
  // While it is hidden, not one call reaches the instance, not even a render, and idle time stays
  // 0 though ten units passed.
  EXPECT_TRUE(instance->calls.empty());
  EXPECT_TRUE(Registered("e"));
  EXPECT_EQ(emitter->GetIdleTime(), 0.0f);

  emitter->SetVisible(true);
  manager->Update(1.0f);
  manager->Update(1.0f);
  // Two visible updates add 1 x 0.05 each, giving 0.1.
  EXPECT_FLOAT_EQ(emitter->GetIdleTime(), 0.1f);
  emitter->SetVisible(false);
  emitter->SetVisible(true);  // showing it again starts the idle count over
  EXPECT_EQ(emitter->GetIdleTime(), 0.0f);
  emitter->Release();
}

TEST_F(Emitter2DTest, SettingsReachTheInstance) {
  auto* instance = new fx::FakeInstance();
  Emitter2D* emitter = Attach("e", instance);
  EXPECT_EQ(emitter->SetScale(2.0f), S_OK);
  float scale = 0;
  EXPECT_EQ(emitter->GetScale(&scale), S_OK);
  EXPECT_EQ(scale, 2.0f);
  uint8_t alpha = 0;
  emitter->GetAlpha(&alpha);
  // Alpha starts at 255.
  EXPECT_EQ(alpha, 255);
  EXPECT_EQ(emitter->SetAlpha(51), S_OK);
  emitter->GetAlpha(&alpha);
  EXPECT_EQ(alpha, 51);
  EXPECT_FLOAT_EQ(instance->colour[0], 0.5f);  // the tint's colour stays
  // Alpha 51 reaches the instance as 51 / 255 = 0.2, and red keeps the recording instance's
  // starting 0.5.
  EXPECT_FLOAT_EQ(instance->colour[3], 0.2f);

  manager->Update(1.0f);
  EXPECT_GT(emitter->GetTime(), 0.0f);
  // Restart sets the clock back to 0 and clears the instance's particles once.
  EXPECT_EQ(emitter->Restart(), S_OK);
  EXPECT_EQ(emitter->GetTime(), 0.0f);
  EXPECT_EQ(instance->Calls("ClearParticles").size(), 1u);

  // A failing instance does not take the frame down.
  instance->throwOnRender = true;
  // The exception thrown by the render is caught inside the update, which still returns S_OK.
  EXPECT_EQ(manager->Update(1.0f), S_OK);
  emitter->Release();
}

TEST_F(Emitter2DTest, WithoutAnInstanceItLogsAndRefusesWhatNeedsOne) {
  Emitter2D* emitter = Attach("none", nullptr);
  // Construction without an instance logs one error, yet the emitter is still attached and
  // registered.
  EXPECT_EQ(logger.CountEntries("Failed to create Emitter2D **none**.", LOG_ERROR), 1);
  EXPECT_TRUE(Registered("none"));
  float scale = 0;
  EXPECT_EQ(emitter->SetScale(1.0f), E_FAIL);
  EXPECT_EQ(emitter->GetScale(&scale), E_FAIL);
  EXPECT_EQ(emitter->Restart(), E_FAIL);
  // Alpha is kept on the emitter itself, so it works without an instance while scale and restart
  // fail.
  EXPECT_EQ(emitter->SetAlpha(7), S_OK);
  uint8_t alpha = 0;
  emitter->GetAlpha(&alpha);
  EXPECT_EQ(alpha, 7);
  manager->Update(1.0f);
  // With no instance, nothing reaches the frame queue.
  EXPECT_TRUE(manager->QueuedFrames().empty());
  emitter->Release();
}

TEST_F(Emitter2DTest, CloneAndCopyTakeSpeedScaleAndAlpha) {
  Emitter2D* source = Attach("source", new fx::FakeInstance());
  source->SetSpeed(0.3f);
  source->SetScale(4.0f);
  source->SetAlpha(100);
  Emitter2D* copy = Attach("copy", new fx::FakeInstance());
  // Clone looks the source up by name and takes its speed, scale and alpha.
  EXPECT_EQ(copy->Clone("source"), S_OK);
  EXPECT_FLOAT_EQ(copy->GetSpeed(), 0.3f);
  float scale = 0;
  copy->GetScale(&scale);
  EXPECT_EQ(scale, 4.0f);
  uint8_t alpha = 0;
  copy->GetAlpha(&alpha);
  EXPECT_EQ(alpha, 100);

  logger.Clear();
  EXPECT_EQ(copy->Clone("nobody"), E_FAIL);
  // An unknown name fails and logs this single warning.
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"Emitter2D: Failed to clone. Emitter **nobody** doesn`t created."});

  // From a sprite: its alpha and its animation speed.
  IKVRSprite* sprite = nullptr;
  ASSERT_EQ(manager2D->CreateSprite("sprite", &sprite), S_OK);
  sprite->SetAlpha(9);
  sprite->SetAnimationSpeed(0.7f);
  // CopyFrom takes a sprite's alpha and uses its animation speed as the emitter's speed.
  EXPECT_EQ(copy->CopyFrom(sprite), S_OK);
  copy->GetAlpha(&alpha);
  EXPECT_EQ(alpha, 9);
  EXPECT_FLOAT_EQ(copy->GetSpeed(), 0.7f);
  // A null source fails.
  EXPECT_EQ(copy->CopyFrom(nullptr), E_FAIL);
  sprite->Release();
  source->Release();
  copy->Release();
}

TEST_F(Emitter2DTest, ARealEffectIsQueuedWhileItLivesThenLeaves) {
  LoadEffect("fx_burst", fx::Burst("burst", 5, 10, true));
  IEmitter2D* emitter = nullptr;
  ASSERT_EQ(manager2D->CreateParticleEmitter("burst", "fx_burst", &emitter), S_OK);
  emitter->SetPositionXY(100, 200);
  manager->Update(1.0f);
  // The five-particle burst queues one frame per particle.
  ASSERT_EQ(manager->QueuedFrames().size(), 5u);
  // The 4x4 image at scale 1, about the emitter's place.
  for (const IRenderer::SpriteFrameRecord& r : manager->QueuedFrames()) {
    EXPECT_EQ(r.width, 4);
    // The 4 x 4 image is centred on (100, 200): 100 - 2 = 98 and 200 - 2 = 198.
    EXPECT_EQ(r.head.x, 98);
    EXPECT_EQ(r.head.y, 198);
  }
  int updates = 1;
  while (Registered("burst") && updates < 100) manager->Update(1.0f), ++updates;
  EXPECT_FALSE(Registered("burst"));
  // Life 10 frames: gone after four updates at 2.5 frames each, then three units of idle time.
  EXPECT_LE(updates, 8);
  // Once the emitter is gone, nothing of it is queued.
  EXPECT_TRUE(manager->QueuedFrames().empty());

  // The resource stays loaded while the emitter, which the caller still holds, exists.
  resources->DropUnusedResources();
  // Get hands back a reference, released next; a non-null result shows the drop kept the resource.
  KVR_Scenes::CEmitter* resource = KVR_Scenes::ParticleManager::GetInstance()->Get("fx_burst");
  EXPECT_NE(resource, nullptr);
  if (resource != nullptr) resource->Release();
  emitter->Release();

  logger.Clear();
  EXPECT_EQ(manager2D->CreateParticleEmitter("x", "fx_none", &emitter), E_FAIL);
  // On failure the out pointer is set to null.
  EXPECT_EQ(emitter, nullptr);
  // Two warnings come in order: the lookup's first, then the manager's.
  EXPECT_EQ(logger.Warnings(),
            (std::vector<std::string>{"ParticleManager: emitter **fx_none** not found.",
                                      "Manager2D: failed to create particle manager. Particle emitter resource "
                                      "**fx_none** not found."}));
}

TEST_F(Emitter2DTest, ACollidableEmitterTakesTheBoundsOfItsOwnParticles) {
  LoadEffect("fx_burst", fx::Burst("burst", 3, 1000, true));
  LoadEffect("fx_nothing", fx::Burst("nothing", 0, 1000, true));
  IEmitter2D *bounded = nullptr, *shaped = nullptr, *empty = nullptr;
  ASSERT_EQ(manager2D->CreateParticleEmitter("bounded", "fx_burst", &bounded), S_OK);
  ASSERT_EQ(manager2D->CreateParticleEmitter("shaped", "fx_burst", &shaped), S_OK);
  ASSERT_EQ(manager2D->CreateParticleEmitter("empty", "fx_nothing", &empty), S_OK);
  bounded->SetPositionXY(50, 60);
  bounded->SetCollidable(true);
  const KVR_Scenes::Rect given(0, 0, 10, 10);
  shaped->SetRectShape(&given);
  shaped->SetCollidable(true);
  empty->SetCollidable(true);
  // One update lets each collidable emitter take the bounds of the particles it drew.
  manager->Update(1.0f);

  KVR_Scenes::Rect rect;
  bounded->GetRect(&rect);
  // Three 4 x 4 particles at (50, 60) span 50 - 2 to 50 + 2 across and 60 - 2 to 60 + 2 down.
  EXPECT_EQ(rect.left, 48);
  EXPECT_EQ(rect.top, 58);
  EXPECT_EQ(rect.right, 52);
  EXPECT_EQ(rect.bottom, 62);
  // A shape given before it was made collidable stays.
  shaped->GetRect(&rect);
  EXPECT_EQ(rect.right, 10);
  // Walked after the others but drawing nothing, it never takes their bounds.
  empty->GetRect(&rect);
  // An effect with no particles leaves the rect at zero.
  EXPECT_EQ(rect.right, 0);
  EXPECT_EQ(rect.bottom, 0);
  bounded->Release();
  shaped->Release();
  empty->Release();
}

}  // namespace
