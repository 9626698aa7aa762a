// Trackers and animators: the factory's objects and their interfaces, circle and spline paths
// over the process-wide angle and parameter, and animators moving and aiming nodes.
#include <crc32.h>

#include "scene_fixture.h"

using KVR_Scenes::Vector4;

namespace {

constexpr float kPi = 3.14159265f;

// The closed square of the spline cases: (0,0,0), (1,0,0), (1,1,0), (0,1,0).
void AddSquare(ISplineTracker* spline) {
  const Vector4 points[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
  for (const Vector4& p : points) ASSERT_EQ(spline->AddPoint(&p), S_OK);
}

// The cardinal spline through p0..p3 at t, written out once more from its weights.
Vector4 Cardinal(const Vector4& p0, const Vector4& p1, const Vector4& p2, const Vector4& p3, float t,
                 float k = 0.5f) {
  const float w[4] = {-k * t + 2 * k * t * t - k * t * t * t, 1 + (k - 3) * t * t + (2 - k) * t * t * t,
                      k * t + (3 - 2 * k) * t * t + (k - 2) * t * t * t, -k * t * t + k * t * t * t};
  const Vector4* p[4] = {&p0, &p1, &p2, &p3};
  Vector4 out(0, 0, 0, 0);
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) out.At(c) += w[i] * p[i]->At(c);
  return out;
}

Vector4 PositionOf(ITracker* tracker) {
  Vector4 p;
  EXPECT_EQ(tracker->GetPosition(&p), S_OK);
  return p;
}

int32_t SegmentOf(ISplineTracker* spline) {
  int32_t segment = 0;
  EXPECT_EQ(spline->GetSegment(&segment), S_OK);
  return segment;
}

}  // namespace

class AnimationTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_EQ(factory->CreateCircleTracker("circle", &circle), S_OK);
    ASSERT_EQ(factory->CreateSplineTracker("spline", &spline), S_OK);
    ASSERT_EQ(factory->CreatePositionAnimator("mover", &mover), S_OK);
    ASSERT_EQ(factory->CreateLookAnimator("looker", &looker), S_OK);
  }
  void TearDown() override {
    // Each is held once, by the test: the last Release destroys it.
    EXPECT_EQ(looker->Release(), 0u);
    EXPECT_EQ(mover->Release(), 0u);
    EXPECT_EQ(spline->Release(), 0u);
    EXPECT_EQ(circle->Release(), 0u);
    SceneTest::TearDown();
  }

  ICircleTracker* circle = nullptr;
  ISplineTracker* spline = nullptr;
  IPositionAnimator* mover = nullptr;
  ILookAnimator* looker = nullptr;
};

TEST_F(AnimationTest, FactoryObjectsAnswerTheirInterfacesAndTypes) {
  EXPECT_EQ(factory->CreateCircleTracker("x", nullptr), E_POINTER);
  const IID* ids[] = {&IID_IUnknown,      &IID_IKVRObject,       &IID_ITracker,     &IID_ICircleTracker,
                      &IID_ISplineTracker, &IID_IAnimator,        &IID_IPositionAnimator, &IID_ILookAnimator};
  struct Row {
    IKVRObject* object;
    const char* name;
    int type;
    bool answers[8];
  } rows[] = {
      {circle, "circle", 24, {true, true, true, true, false, false, false, false}},
      {spline, "spline", 23, {true, true, true, false, true, false, false, false}},
      {mover, "mover", 25, {true, true, false, false, false, true, true, false}},
      {looker, "looker", 26, {true, true, false, false, false, true, false, true}},
  };
  for (const Row& row : rows) {
    int type = 0, id = 0;
    char name[16] = {};
    EXPECT_EQ(row.object->GetType(&type), S_OK);
    EXPECT_EQ(type, row.type) << row.name;
    row.object->GetName(name);
    EXPECT_STREQ(name, row.name);
    row.object->GetID(&id);
    EXPECT_EQ(static_cast<uint32_t>(id), CalcCRC32(row.name));
    for (int i = 0; i < 8; ++i) {
      logger.Clear();
      void* out = nullptr;
      const HRESULT result = row.object->QueryInterface(*ids[i], &out);
      EXPECT_EQ(result == S_OK, row.answers[i]) << row.name << " id " << i;
      if (result == S_OK) {
        // One object, one interface pointer: every answer is the object's own.
        EXPECT_EQ(out, static_cast<void*>(row.object)) << row.name << " id " << i;
        EXPECT_EQ(Refs(row.object), 2);
        row.object->Release();
      } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(logger.CountEntries("Failed to query interface.", LOG_ERROR), 1);
      }
    }
  }
}

TEST_F(AnimationTest, CircleTrackersShareOneAngle) {
  ICircleTracker* other = nullptr;
  ASSERT_EQ(factory->CreateCircleTracker("other", &other), S_OK);
  // Before the first advance; then the angle starts at 0 with the plugin.
  EXPECT_VEC3_NEAR(PositionOf(circle), 0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(PositionOf(circle).w, 1.0f);
  ASSERT_EQ(circle->Advance(0.0f), S_OK);
  EXPECT_VEC3_NEAR(PositionOf(circle), -1.0f, 0.0f, 0.0f, 1e-6f);
  ASSERT_EQ(circle->Advance(kPi / 2), S_OK);
  EXPECT_VEC3_NEAR(PositionOf(circle), 0.0f, 0.0f, 1.0f, 1e-6f);

  // Another tracker advanced by 0 stands at the same angle, on its own circle.
  const Vector4 centre = V(1, 2, 3), axis = V(0, 1, 0);
  ASSERT_EQ(other->SetCenterAndAxis(&centre, &axis), S_OK);
  ASSERT_EQ(other->SetRadius(-2.0f), S_OK);
  ASSERT_EQ(other->Advance(0.0f), S_OK);
  EXPECT_VEC3_NEAR(PositionOf(other), 1.0f, 2.0f, 5.0f, 1e-6f);

  // Each tracker's advance moves both: dt · (speed 1 + speed 2) per round.
  ASSERT_EQ(other->SetSpeed(2.0f), S_OK);
  circle->Advance(0.25f);
  other->Advance(0.25f);
  const float a = kPi / 2 + 0.75f;
  EXPECT_VEC3_NEAR(PositionOf(other), 1.0f - 2.0f * std::cos(a), 2.0f, 3.0f + 2.0f * std::sin(a), 1e-5f);
  // The first keeps the point of its own advance until it advances again.
  EXPECT_VEC3_NEAR(PositionOf(circle), -std::cos(a - 0.5f), 0.0f, std::sin(a - 0.5f), 1e-5f);
  other->Release();
}

TEST_F(AnimationTest, CircleAngleWrapsUpwardsOnly) {
  struct Case {
    float speed, dt, angle;  // the shared angle after the step, from the previous case's
  } cases[] = {
      {1.0f, 7.0f, 7.0f - 6.2831855f},
      {-1.0f, 2.0f, 7.0f - 6.2831855f - 2.0f},  // negative angles are not wrapped
      {-1.0f, 100.0f, 7.0f - 6.2831855f - 102.0f},
      {1.0f, 1e9f, std::fmod(7.0f - 6.2831855f - 102.0f + 1e9f, 6.2831855f)},
      // A step to infinity or NaN leaves the angle where it was.
      {1.0f, INFINITY, std::fmod(7.0f - 6.2831855f - 102.0f + 1e9f, 6.2831855f)},
      {1.0f, NAN, std::fmod(7.0f - 6.2831855f - 102.0f + 1e9f, 6.2831855f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    circle->SetSpeed(c.speed);
    ASSERT_EQ(circle->Advance(c.dt), S_OK);
    EXPECT_VEC3_NEAR(PositionOf(circle), -std::cos(c.angle), 0.0f, std::sin(c.angle), 1e-5f);
  }
}

TEST_F(AnimationTest, SplineRunsThroughItsPointsAndWraps) {
  AddSquare(spline);
  const Vector4 a = V(0, 0, 0), b = V(1, 0, 0), c = V(1, 1, 0), d = V(0, 1, 0);
  EXPECT_EQ(SegmentOf(spline), -1);
  ASSERT_EQ(spline->Advance(0.5f), S_OK);
  const Vector4 mid = PositionOf(spline);
  EXPECT_VEC3_NEAR(mid, 0.5f, -0.125f, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(mid.w, 1.0f);
  EXPECT_EQ(SegmentOf(spline), 0);

  // Through the control points, then past the last: s = 4.3 evaluates segment 0 at 0.3 and
  // stores 0, so the next step restarts at point 0.
  ASSERT_EQ(spline->Advance(0.5f), S_OK);
  EXPECT_VEC3_NEAR(PositionOf(spline), 1.0f, 0.0f, 0.0f, 1e-6f);
  spline->Advance(2.9f);
  EXPECT_EQ(SegmentOf(spline), 3);
  EXPECT_VEC3_NEAR(PositionOf(spline), Cardinal(c, d, a, b, 0.9f).x, Cardinal(c, d, a, b, 0.9f).y, 0.0f, 1e-5f);
  spline->Advance(0.4f);
  EXPECT_EQ(SegmentOf(spline), 0);
  const Vector4 wrapped = Cardinal(d, a, b, c, 0.3f);
  EXPECT_VEC3_NEAR(PositionOf(spline), wrapped.x, wrapped.y, 0.0f, 1e-5f);
  spline->Advance(0.0f);
  EXPECT_VEC3_NEAR(PositionOf(spline), 0.0f, 0.0f, 0.0f, 0.0f);

  // Tension 0 leaves only the two points of the segment.
  spline->SetTension(0.0f);
  spline->Advance(1.5f);
  EXPECT_EQ(SegmentOf(spline), 1);
  EXPECT_VEC3_NEAR(PositionOf(spline), 1.0f, 0.5f, 0.0f, 1e-6f);
}

TEST_F(AnimationTest, SplineRunsBackwardsWithoutJumps) {
  AddSquare(spline);
  const Vector4 a = V(0, 0, 0), b = V(1, 0, 0), c = V(1, 1, 0), d = V(0, 1, 0);
  spline->SetSpeed(-1.0f);
  // Each step of -0.25 from 0 lands a quarter segment further back, across the wrap.
  struct Step {
    int32_t segment;
    Vector4 point;
  } steps[] = {
      {3, Cardinal(c, d, a, b, 0.75f)},
      {3, Cardinal(c, d, a, b, 0.5f)},
      {3, Cardinal(c, d, a, b, 0.25f)},
      {3, d},
      {2, Cardinal(b, c, d, a, 0.75f)},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(spline->Advance(0.25f), S_OK);
    EXPECT_EQ(SegmentOf(spline), step.segment);
    EXPECT_VEC3_NEAR(PositionOf(spline), step.point.x, step.point.y, step.point.z, 1e-5f);
  }
  // A parameter far below 0 still lands in 0..3, with its fraction: 2.75 - 1000000.5 is
  // segment -999998, which is 2 modulo 4, at 0.25.
  spline->Advance(1e6f + 0.5f);
  EXPECT_EQ(SegmentOf(spline), 2);
  const Vector4 far = Cardinal(b, c, d, a, 0.25f);
  EXPECT_VEC3_NEAR(PositionOf(spline), far.x, far.y, far.z, 1e-3f);
}

TEST_F(AnimationTest, SplineEdgesLeaveItsStateSound) {
  ISplineTracker* other = nullptr;
  ASSERT_EQ(factory->CreateSplineTracker("other", &other), S_OK);
  // No control points: nothing moves, not even the shared parameter.
  ASSERT_EQ(spline->Advance(1.5f), S_OK);
  EXPECT_EQ(SegmentOf(spline), -1);
  EXPECT_VEC3_NEAR(PositionOf(spline), 0.0f, 0.0f, 0.0f, 0.0f);
  AddSquare(other);
  other->Advance(0.0f);
  EXPECT_EQ(SegmentOf(other), 0);
  EXPECT_VEC3_NEAR(PositionOf(other), 0.0f, 0.0f, 0.0f, 0.0f);

  // A huge parameter wraps without overflow; infinity and NaN leave everything as it was.
  other->Advance(1e30f);
  const int32_t segment = SegmentOf(other);
  EXPECT_TRUE(segment >= 0 && segment < 4) << segment;
  const Vector4 before = PositionOf(other);
  for (float dt : {INFINITY, -INFINITY, NAN}) {
    ASSERT_EQ(other->Advance(dt), S_OK);
    EXPECT_EQ(SegmentOf(other), segment);
    EXPECT_VEC3_NEAR(PositionOf(other), before.x, before.y, before.z, 0.0f);
  }

  EXPECT_EQ(other->RemovePoint(4), E_FAIL);
  ASSERT_EQ(other->RemovePoint(0), S_OK);  // (1,0,0) now starts the curve
  other->Advance(0.0f);
  EXPECT_VEC3_NEAR(PositionOf(other), 1.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(other->Clear(), S_OK);
  EXPECT_EQ(SegmentOf(other), -1);
  EXPECT_EQ(other->RemovePoint(0), E_FAIL);
  EXPECT_EQ(other->AddPoint(nullptr), E_FAIL);
  other->Release();
}

TEST_F(AnimationTest, AnimatorsRefuseMissingTrackersAndNodes) {
  IMeshSceneNode* box = Cube("box");
  IAnimator* animators[] = {mover, looker};
  for (IAnimator* animator : animators) {
    auto setTracker = [&](IUnknown* tracker) {
      return animator == mover ? mover->SetTracker(tracker) : looker->SetTracker(tracker);
    };
    EXPECT_EQ(animator->Animate(box, 1.0f), E_FAIL);
    EXPECT_EQ(setTracker(nullptr), E_FAIL);
    // Something that is no tracker leaves none held.
    EXPECT_EQ(setTracker(static_cast<ISceneNode*>(box)), E_NOINTERFACE);
    EXPECT_EQ(animator->Animate(box, 1.0f), E_FAIL);
    ASSERT_EQ(setTracker(circle), S_OK);
    EXPECT_EQ(animator->Animate(nullptr, 1.0f), E_FAIL);
  }
  // Each animator holds one reference; another tracker releases it.
  EXPECT_EQ(Refs(circle), 3);
  ASSERT_EQ(mover->SetTracker(spline), S_OK);
  EXPECT_EQ(Refs(circle), 2);
  EXPECT_EQ(Refs(spline), 2);
  box->Release();
}

TEST_F(AnimationTest, PositionAnimatorMovesNodesAndReaimsCameras) {
  AddSquare(spline);
  ASSERT_EQ(mover->SetTracker(spline), S_OK);
  IMeshSceneNode* box = Cube("box");
  ASSERT_EQ(mover->Animate(box, 0.5f), S_OK);
  EXPECT_VEC3_NEAR(WorldPosition(box), 0.5f, -0.125f, 0.0f, 1e-6f);
  ASSERT_EQ(mover->Animate(box, 0.5f), S_OK);
  EXPECT_VEC3_NEAR(WorldPosition(box), 1.0f, 0.0f, 0.0f, 1e-6f);

  // A camera moved keeps aiming at its stored target, (0, 10, -1) for a new one.
  ICameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateCamera("eye", &camera), S_OK);
  ASSERT_EQ(mover->Animate(camera, 1.0f), S_OK);  // to (1, 1, 0)
  Vector4 z;
  camera->GetZAxis(&z);
  const float length = std::sqrt(1.0f + 81.0f + 1.0f);
  EXPECT_VEC3_NEAR(z, 1.0f / length, -9.0f / length, 1.0f / length, 1e-6f);
  camera->Release();
  box->Release();
}

TEST_F(AnimationTest, LookAnimatorAimsCamerasAndLogsEveryOtherNode) {
  ASSERT_EQ(looker->SetTracker(circle), S_OK);
  const Vector4 centre = V(0, 0, 0), axis = V(0, 1, 0);
  circle->SetCenterAndAxis(&centre, &axis);
  circle->SetRadius(10.0f);
  ICameraSceneNode* camera = nullptr;
  ICameraSceneNode* second = nullptr;
  ASSERT_EQ(scene->CreateCamera("eye", &camera), S_OK);
  ASSERT_EQ(scene->CreateCamera("second", &second), S_OK);
  camera->Update(0.0f);  // the eye at the node's position, the origin
  second->Update(0.0f);
  Vector4 z;
  // Angle 0 puts the target at (-10, 0, 0); a quarter turn at (0, 0, 10).
  ASSERT_EQ(looker->Animate(camera, 0.0f), S_OK);
  camera->GetZAxis(&z);
  EXPECT_VEC3_NEAR(z, 1.0f, 0.0f, 0.0f, 1e-6f);
  ASSERT_EQ(looker->Animate(camera, kPi / 2), S_OK);
  camera->GetZAxis(&z);
  EXPECT_VEC3_NEAR(z, 0.0f, 0.0f, -1.0f, 1e-6f);

  // Another camera takes the place of the held one, which the animator lets go.
  EXPECT_EQ(Refs(camera), 3);  // the test's, the scene's list's, the animator's
  ASSERT_EQ(looker->Animate(second, 0.0f), S_OK);
  EXPECT_EQ(Refs(camera), 2);
  second->GetZAxis(&z);
  EXPECT_VEC3_NEAR(z, 0.0f, 0.0f, -1.0f, 1e-6f);

  // A mesh node is refused at each call, with the message each time.
  IMeshSceneNode* box = Cube("box");
  logger.Clear();
  EXPECT_EQ(looker->Animate(box, 0.0f), E_FAIL);
  EXPECT_EQ(looker->Animate(box, 0.0f), E_FAIL);
  EXPECT_EQ(logger.CountEntries("LookAnimator: failed to query camera interface from **box** scene node.", LOG_ERROR),
            2);
  EXPECT_EQ(Refs(second), 2);  // let go at the first refusal
  box->Release();
  second->Release();
  camera->Release();
}

// The animator's camera outlives the scene's teardown and the test's own reference.
TEST_F(AnimationTest, LookAnimatorKeepsItsCameraPastTheScene) {
  ASSERT_EQ(looker->SetTracker(circle), S_OK);
  ICameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateCamera("eye", &camera), S_OK);
  ASSERT_EQ(looker->Animate(camera, 0.5f), S_OK);
  camera->Release();
  ASSERT_EQ(factory->UnloadScene("level", false, true), S_OK);
  scene->Release();
  scene = nullptr;
  // The cut-loose camera is reported once by the teardown and freed with the animator.
  expectedLeaks = 1;
}
